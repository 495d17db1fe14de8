#pragma once

// Keeps the play queue across runs: restores the saved one once the first catalog is in, then
// writes it whenever the queue or its modes change, every few seconds while a song plays, when
// playback pauses and at the end of the run. Never more than one write a second, except the
// last one.

#include "platform/clock.h"
#include "playback/savedqueue.h"

#include <QObject>
#include <QPointer>
#include <memory>

class AppStore;
class Player;

class QueueKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr double savePlayingEvery = 5;
    static constexpr double fewestSecondsBetweenSaves = 1;

    QueueKeeper(Player &player, AppStore &store, Clock &clock, QObject *parent = nullptr);
    ~QueueKeeper() override;

    // True once the saved queue was read (whether or not anything came of it); nothing is
    // written before, so a run that never gets a catalog leaves the file alone.
    bool restored() const { return m_restored; }
    // Writes the current state at once; the end of the run calls this.
    void flush();

Q_SIGNALS:
    // After the restore attempt, whatever it found.
    void restoreDone();

private:
    void restore();
    // The queue or its modes changed: kept again, and written soon.
    void onQueueChanged();
    void onPositionChanged();
    void onStateChanged();
    // Writes after delay seconds, or later to keep the gap between writes.
    void schedule(double delay);
    void save();

    QPointer<Player> m_player;
    QPointer<AppStore> m_store;
    Clock &m_clock;
    SavedQueueFile m_file;
    bool m_restored = false;
    // Something worth keeping: false after an empty start and after the app data was reset,
    // until the queue changes again.
    bool m_keeping = false;
    double m_lastSave = -1e300;
    std::unique_ptr<Clock::Timer> m_pending;
};
