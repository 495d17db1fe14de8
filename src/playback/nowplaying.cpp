/*
 * Ties the player to the desktop's media controls in both directions. Commands from the desktop
 * become player calls, and the song, position and modes go back to it. A full record is built by
 * publishNowPlaying, while refreshNowPlayingProgress only patches time, duration and rate into the
 * one already there. Without controls these functions do nothing.
 */
#include "platform/mediacontrols.h"
#include "playback/player.h"
#include "store/appstore.h"

void Player::connectControls() {
    if (!m_controls) return;
    connect(m_controls, &MediaControls::playCommand, this, [this] {
        // After showUnplayable a song is still current but has no item, so having a song alone is
        // not enough.
        if (m_current && hasItem()) m_av.play();
    });
    connect(m_controls, &MediaControls::pauseCommand, this, &Player::pause);
    connect(m_controls, &MediaControls::togglePlayPauseCommand, this, &Player::togglePlayPause);
    connect(m_controls, &MediaControls::nextTrackCommand, this, [this] { next(false); });
    connect(m_controls, &MediaControls::previousTrackCommand, this, &Player::previous);
    connect(m_controls, &MediaControls::changePlaybackPositionCommand, this, &Player::seek);
    connect(m_controls, &MediaControls::changeVolumeCommand, this, &Player::onVolumeCommand);
    // Shuffle and repeat set from the desktop are the user's choice as much as the screens'
    // switches: they are kept in the settings the same way.
    const auto keepModes = [this] {
        if (!m_store) return;
        Settings settings = m_store->settings();
        // The new modes are already in the player when this runs, so equal settings mean nothing
        // changed and no save is needed.
        if (settings.shuffle == m_shuffle && settings.repeatMode == m_repeatMode) return;
        settings.shuffle = m_shuffle;
        settings.repeatMode = m_repeatMode;
        m_store->setSettings(settings);
        m_store->saveSettings();
    };
    connect(m_controls, &MediaControls::changeShuffleCommand, this, [this, keepModes](bool on) {
        setShuffle(on);
        keepModes();
    });
    connect(m_controls, &MediaControls::changeRepeatModeCommand, this, [this, keepModes](const QString &mode) {
        // setRepeatMode stores whatever string it gets, so other words are dropped here before
        // they reach the settings.
        if (mode != QLatin1String("off") && mode != QLatin1String("one") && mode != QLatin1String("all")) return;
        setRepeatMode(mode);
        keepModes();
    });
    m_controls->setModes(m_shuffle, m_repeatMode);
}

void Player::publishNowPlaying() {
    if (!m_controls) return;
    if (!m_current) {
        m_controls->setNowPlaying(std::nullopt);
        return;
    }
    NowPlayingInfo info;
    info.songId = m_current->id();
    info.title = m_current->nm();
    info.artist = m_current->author();
    info.album = !m_current->era().isEmpty() ? m_current->era() : fallbackAlbum;
    info.duration = m_duration;
    info.elapsed = m_currentTime;
    // Loading counts as 0 too, the same as paused.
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
    // periodicTick comes here on each tick with an item; an unchanged record is not sent again.
    if (info != before) m_controls->setNowPlaying(info);
}
