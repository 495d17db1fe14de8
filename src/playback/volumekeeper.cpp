/*
 * Puts the stored level on the player before connecting to its change signals, so that loading it
 * does not count as a change. Each later change starts a new wait in m_pending, and save() runs
 * when that wait ends or when flush() finds one pending.
 */
#include "playback/volumekeeper.h"

#include "playback/player.h"
#include "store/appstore.h"

VolumeKeeper::VolumeKeeper(Player &player, AppStore &store, Clock &clock, QObject *parent)
    : QObject(parent), m_player(&player), m_store(&store), m_clock(clock) {
    player.setVolume(store.settings().volume);
    player.setMuted(store.settings().muted);
    connect(&player, &Player::volumeChanged, this, &VolumeKeeper::onChanged);
    connect(&player, &Player::mutedChanged, this, &VolumeKeeper::onChanged);
    // The reset wrote the default level; the player keeps this run's until it is changed again.
    connect(&store, &AppStore::appDataReset, this, [this] { m_pending.reset(); });
}

VolumeKeeper::~VolumeKeeper() = default;

void VolumeKeeper::onChanged() {
    m_pending = m_clock.singleShot(restSeconds, [this] {
        m_pending.reset();
        save();
    });
}

void VolumeKeeper::flush() {
    if (!m_pending) return;
    m_pending.reset();
    save();
}

void VolumeKeeper::save() {
    // Both pointers turn null once their object is destroyed; there is then nothing to write.
    if (m_player && m_store) m_store->keepVolume(m_player->volume(), m_player->muted());
}
