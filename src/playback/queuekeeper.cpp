#include "playback/queuekeeper.h"

#include "store/appstore.h"
#include "playback/player.h"

QueueKeeper::QueueKeeper(Player &player, AppStore &store, Clock &clock, QObject *parent)
    : QObject(parent), m_player(&player), m_store(&store), m_clock(clock), m_file(store.savedQueuePath()) {
    for (auto signal :
         {&Player::queueChanged, &Player::qIndexChanged, &Player::queueSourceChanged, &Player::qAtChanged,
          &Player::ctxLabelChanged, &Player::shuffleChanged, &Player::repeatModeChanged})
        connect(&player, signal, this, &QueueKeeper::onQueueChanged);
    connect(&player, &Player::currentTimeChanged, this, &QueueKeeper::onPositionChanged);
    connect(&player, &Player::stateChanged, this, &QueueKeeper::onStateChanged);
    connect(&store, &AppStore::appDataReset, this, [this] {
        m_keeping = false;
        m_pending.reset();
    });
    if (store.songCount() > 0)
        restore();
    else
        connect(&store, &AppStore::catalogVersionChanged, this, [this] {
            if (!m_restored && m_store && m_store->songCount() > 0) restore();
        });
}

QueueKeeper::~QueueKeeper() = default;

void QueueKeeper::restore() {
    m_restored = true;
    if (m_store) disconnect(m_store, &AppStore::catalogVersionChanged, this, nullptr);
    if (const auto saved = m_file.load(); saved && m_player) {
        m_player->restoreQueue(*saved);
        m_keeping = !m_player->queue().isEmpty();
    }
    // The restore itself changed the queue; what it put back is what the file holds.
    m_pending.reset();
    Q_EMIT restoreDone();
}

void QueueKeeper::onQueueChanged() {
    if (!m_restored) return;
    m_keeping = true;
    schedule(0);
}

void QueueKeeper::onPositionChanged() {
    if (!m_restored || !m_keeping || !m_player) return;
    if (m_player->state() == Player::State::Playing) {
        if (m_clock.now() - m_lastSave >= savePlayingEvery) schedule(0);
    } else {
        // A seek while paused moves where the next run starts.
        schedule(0);
    }
}

void QueueKeeper::onStateChanged() {
    if (!m_restored || !m_keeping || !m_player) return;
    if (m_player->state() == Player::State::Paused) schedule(0);
}

void QueueKeeper::schedule(double delay) {
    if (m_pending) return; // a write is on its way and will read the state when it runs
    const double earliest = m_lastSave + fewestSecondsBetweenSaves - m_clock.now();
    m_pending = m_clock.singleShot(std::max(delay, earliest), [this] {
        m_pending.reset();
        save();
    });
}

void QueueKeeper::save() {
    if (!m_player || !m_keeping) return;
    m_lastSave = m_clock.now();
    // A failed write leaves the state in memory authoritative; the next change tries again.
    m_file.save(m_player->savedQueue());
}

void QueueKeeper::flush() {
    m_pending.reset();
    if (m_restored) save();
}
