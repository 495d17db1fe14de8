#include "playback/player.h"

// The scrobble and presence clients attach here; until they exist the player reports nothing.

void Player::schedulePresence(bool immediate) {
    Q_UNUSED(immediate) // no presence client yet
}

void Player::scrobbleTick(double t) {
    Q_UNUSED(t) // no scrobble client yet
}

void Player::announceNowPlaying() {
    // no scrobble client yet
}
