/*
 * Keeps the listener's volume and mute as one pair, and the fade as a separate factor. The volume
 * and mute setters pass a whole new pair to setLevel, which updates the outputs and signals the
 * fields that changed.
 */
#include "playback/player.h"

#include "platform/mediacontrols.h"

#include <algorithm>
#include <cmath>

void Player::setVolume(double level) {
    if (std::isnan(level)) return;
    setLevel({volume::clamped(level), m_level.muted});
}

void Player::setMuted(bool muted) {
    setLevel({m_level.volume, muted});
}

void Player::stepVolume(int steps) {
    setLevel(volume::stepped(m_level, steps));
}

void Player::toggleMute() {
    setLevel(volume::toggledMute(m_level));
}

void Player::wheelVolume(int angleDelta) {
    stepVolume(m_wheel.steps(angleDelta));
}

// The desktop knows no mute: a level it sets is one the listener wants to hear.
void Player::onVolumeCommand(double level) {
    if (std::isnan(level)) return;
    setLevel({volume::clamped(level), false});
}

void Player::setLevel(volume::Level level) {
    if (level == m_level) return;
    const volume::Level was = m_level;
    m_level = level;
    // Outputs follow the heard level, signals the stored fields.
    if (const double heard = volume::heard(level); heard != volume::heard(was)) {
        m_av.setVolume(outputLevel());
        if (m_controls) m_controls->setVolume(heard);
    }
    if (level.volume != was.volume) Q_EMIT volumeChanged();
    if (level.muted != was.muted) Q_EMIT mutedChanged();
}

// NaN counts as no fade, since clamp would let it through. The desktop controls are not told about
// a fade.
void Player::setFade(double factor) {
    factor = std::isnan(factor) ? 1.0 : std::clamp(factor, 0.0, 1.0);
    if (factor == m_fade) return;
    m_fade = factor;
    m_av.setVolume(outputLevel());
}
