#include "playback/player.h"

void Player::loadArtwork(const Song &song) {
    Q_UNUSED(song) // the artwork fetch attaches here; the old song's look goes at once
    setArtwork(QImage());
    setBackdrop(QImage());
    setAccent(defaultAccent);
}
