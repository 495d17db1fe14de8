#pragma once

// The sleep timer: playback stops after the current song, at the end of the queue or after a
// number of minutes, and the sound fades out over the last seconds before it does. Stopping
// pauses where playback is, the queue kept, so the morning's play goes on from there. The
// timer belongs to one run: nothing of it is saved.

#include "platform/clock.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>

class Player;

namespace sleeptimer {

inline constexpr double fadeSeconds = 10;
// How often the fade steps while the clock alone drives it, as often as the position ticks.
inline constexpr double fadeStep = 0.25;

enum class Kind { Off, EndOfSong, Minutes, EndOfQueue };

struct Choice {
    Kind kind = Kind::Off;
    int minutes = 0;

    friend bool operator==(const Choice &, const Choice &) = default;
};

// The keys the menu offers: "song", "15", "30", "45", "60", "queue"; none for any other.
std::optional<Choice> choiceFor(const QString &key);
QString keyOf(Choice choice);

// The share of the listener's level still heard with `left` seconds to go: all of it until
// the last ten seconds, then evenly less down to silence.
double fadeFactor(double left);
// The countdown, rounded up to whole seconds so it reads 0:01 in its last second.
QString countdownText(double left);

} // namespace sleeptimer

class SleepTimer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY choiceChanged)
    // The key of the running choice; empty while off.
    Q_PROPERTY(QString choice READ choice NOTIFY choiceChanged)
    // Whole seconds until playback stops; 0 while off or while the song's length is unknown.
    Q_PROPERTY(double remaining READ remaining NOTIFY remainingChanged)
    // "14:32"; empty when the time left is not known.
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY remainingChanged)
    // The choices as a menu shows them: [{ key, label, checked }], a divider and "off" while
    // a timer runs.
    Q_PROPERTY(QVariantList choices READ choices NOTIFY choiceChanged)
    // The song menu's entry that opens the choices.
    Q_PROPERTY(QString menuLabel READ menuLabel NOTIFY remainingChanged)
    // What the countdown's tooltip and a screen reader say.
    Q_PROPERTY(QString spokenText READ spokenText NOTIFY remainingChanged)

public:
    SleepTimer(Player &player, Clock &clock, QObject *parent = nullptr);
    ~SleepTimer() override;

    bool active() const { return m_choice.kind != sleeptimer::Kind::Off; }
    QString choice() const { return active() ? sleeptimer::keyOf(m_choice) : QString(); }
    double remaining() const { return m_remaining; }
    QString remainingText() const;
    QVariantList choices() const;
    QString menuLabel() const;
    QString spokenText() const;

    // A key of sleeptimer::choiceFor starts that timer in place of any other; "off" cancels.
    Q_INVOKABLE void choose(const QString &key);
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void choiceChanged();
    void remainingChanged();
    // The timer stopped playback.
    void ranOut();

private:
    // Time left, the fade and whether the player must hold at the end of this song, from the
    // player's position (song and queue choices) or the clock (minutes).
    void update();
    // The clock's next look: at the next whole second of the countdown, or a fade step.
    void scheduleTick();
    // Cancelled by the listener, run out on the clock (playback pauses now), or run out as the
    // player held at the end of the last song.
    enum class Ending { Cancelled, Pause, Held };
    void finish(Ending how);
    void setRemaining(double seconds);
    // Seconds to the end of the current song; none while its length is unknown.
    std::optional<double> songLeft() const;
    // The current song is the last that plays before the stop.
    bool stopsAfterThisSong() const;
    // Seconds of the queue's entries after the current one.
    double queueRest() const;

    Player &m_player;
    Clock &m_clock;
    sleeptimer::Choice m_choice;
    double m_deadline = 0;
    double m_remaining = 0;
    bool m_known = false;
    std::optional<double> m_queueRest;
    std::unique_ptr<Clock::Timer> m_tick;
};
