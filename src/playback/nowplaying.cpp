#include "platform/mediacontrols.h"
#include "playback/player.h"

void Player::connectControls() {
    if (!m_controls) return;
    connect(m_controls, &MediaControls::playCommand, this, [this] {
        if (m_current && hasItem()) m_av.play();
    });
    connect(m_controls, &MediaControls::pauseCommand, this, &Player::pause);
    connect(m_controls, &MediaControls::togglePlayPauseCommand, this, &Player::togglePlayPause);
    connect(m_controls, &MediaControls::nextTrackCommand, this, [this] { next(false); });
    connect(m_controls, &MediaControls::previousTrackCommand, this, &Player::previous);
    connect(m_controls, &MediaControls::changePlaybackPositionCommand, this, &Player::seek);
    connect(m_controls, &MediaControls::changeVolumeCommand, this, &Player::onVolumeCommand);
}

void Player::publishNowPlaying() {
    if (!m_controls) return;
    if (!m_current) {
        m_controls->setNowPlaying(std::nullopt);
        return;
    }
    NowPlayingInfo info;
    info.songId = m_current->id;
    info.title = m_current->nm;
    info.artist = m_current->author;
    info.album = m_current->era && !m_current->era->isEmpty() ? *m_current->era : fallbackAlbum;
    info.duration = m_duration;
    info.elapsed = m_currentTime;
    info.rate = m_state == State::Playing ? 1 : 0;
    if (!m_artwork.isNull()) info.artUrl = m_artUrl;
    m_controls->setNowPlaying(info);
}

void Player::refreshNowPlayingProgress() {
    if (!m_controls || !m_current) return;
    // Only a record publishNowPlaying made is updated; none is half-created here.
    std::optional<NowPlayingInfo> info = m_controls->nowPlaying();
    if (!info) return;
    const std::optional<NowPlayingInfo> before = info;
    info->elapsed = m_currentTime;
    info->duration = m_duration;
    info->rate = m_state == State::Playing ? 1 : 0;
    if (info != before) m_controls->setNowPlaying(info);
}
