#pragma once

// The artwork pager's state: which three songs lie side by side, how far they are dragged, and
// the page turn that moves to the next or previous song. A turn freezes the three songs on
// screen until the player has swapped songs, so the artwork never jumps back mid-turn.

#include "catalog/song.h"
#include "platform/clock.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <array>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("playback/player.h")

class Player;

class TrackPagerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Player *player READ player WRITE setPlayer NOTIFY playerChanged)
    // Page width plus the gap between pages.
    Q_PROPERTY(double pageStep MEMBER m_pageStep NOTIFY pageStepChanged)
    // Song maps (empty: no song on that side).
    Q_PROPERTY(QVariantMap previous READ previous NOTIFY pagesChanged)
    Q_PROPERTY(QVariantMap current READ current NOTIFY pagesChanged)
    Q_PROPERTY(QVariantMap next READ next NOTIFY pagesChanged)
    Q_PROPERTY(double dx READ dx NOTIFY dxChanged)
    // How the view moves to the new dx: "none", "turn" (ease-out) or "spring" (back to rest).
    Q_PROPERTY(QString motion READ motion NOTIFY motionChanged)
    Q_PROPERTY(bool frozen READ frozen NOTIFY pagesChanged)

public:
    static constexpr double turnSeconds = 0.26;
    static constexpr double stepAfter = 0.28;
    static constexpr double releaseAfter = 0.12;
    static constexpr double ignoreSwipesFor = 1.0;

    explicit TrackPagerModel(QObject *parent = nullptr);
    ~TrackPagerModel() override;

    void setClock(Clock &clock) { m_clock = &clock; }
    Player *player() const { return m_player; }
    void setPlayer(Player *player);
    void setPageStep(double step) { m_pageStep = step; }

    QVariantMap previous() const;
    QVariantMap current() const;
    QVariantMap next() const;
    double dx() const { return m_dx; }
    QString motion() const { return m_motion; }
    bool frozen() const { return m_snap.has_value(); }

    // A drag began; false when it is to be ignored as a whole (a turn is still settling).
    Q_INVOKABLE bool press();
    // Translations since the drag began.
    Q_INVOKABLE void move(double tx, double ty);
    // Velocities in points per second.
    Q_INVOKABLE void release(double tx, double ty, double vx, double vy);

Q_SIGNALS:
    void playerChanged();
    void pageStepChanged();
    void pagesChanged();
    // Told before dxChanged, so the view knows how to move before it moves.
    void motionChanged();
    void dxChanged();
    // A vertical drag, for the screen's pull-down rule.
    void verticalMoved(double ty);
    void verticalEnded(double ty, double predicted);

private:
    using Triple = std::array<std::optional<Song>, 3>;
    Triple shown() const;
    void setDx(double dx, const QString &motion);
    void turn(bool toNext);
    void clearSnap();
    void onCurrentChanged();

    QPointer<Player> m_player;
    Clock *m_clock;
    double m_pageStep = 0;
    std::optional<Triple> m_snap;
    double m_snapAt = 0;
    bool m_settled = false;
    double m_dx = 0;
    QString m_motion = QStringLiteral("none");
    int m_axis = 0; // 0 undecided, 1 horizontal, 2 vertical
    bool m_ignoring = false;
    quint64 m_turnId = 0;
    std::unique_ptr<Clock::Timer> m_stepTimer;
    std::unique_ptr<Clock::Timer> m_releaseTimer;
};
