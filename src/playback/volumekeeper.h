#pragma once

// Keeps the player's volume and mute across runs in the settings file: puts the saved level on
// the player when made, then writes once the level has rested for a moment, so a slider drag
// or a spun wheel costs one write instead of one per step. The end of the run writes at once.

#include "platform/clock.h"

#include <QObject>
#include <QPointer>
#include <memory>

class AppStore;
class Player;

class VolumeKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr double restSeconds = 0.5;

    VolumeKeeper(Player &player, AppStore &store, Clock &clock, QObject *parent = nullptr);
    ~VolumeKeeper() override;

    // Writes a pending change now; the end of the run calls this.
    void flush();

private:
    void onChanged();
    void save();

    QPointer<Player> m_player;
    QPointer<AppStore> m_store;
    Clock &m_clock;
    std::unique_ptr<Clock::Timer> m_pending;
};
