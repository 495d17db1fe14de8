/*
 * Supplies the time and one-shot calls from two sources. The system clock reads wall time and
 * leaves the waiting to a Qt timer, while the manual clock keeps its own time and a list of
 * entries that run inside advance(). With either, the handle from singleShot() owns the call, so
 * dropping it at once means the call does not run.
 */
#include "platform/clock.h"

#include <QDateTime>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

class QtTimer : public Clock::Timer {
public:
    QtTimer(double seconds, std::function<void()> fire) {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(fire));
        // Rounded up so the interval is not shorter than asked: 0.0004 s becomes 1 ms. A negative
        // delay becomes 0, and a huge one stops at INT_MAX milliseconds, about 24.8 days.
        m_timer.start(int(std::clamp(std::ceil(seconds * 1000.0), 0.0, double(INT_MAX))));
    }

private:
    QTimer m_timer;
};

} // namespace

Clock &Clock::system() {
    static SystemClock clock;
    return clock;
}

double SystemClock::now() const {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

std::unique_ptr<Clock::Timer> SystemClock::singleShot(double seconds, std::function<void()> fire) {
    return std::make_unique<QtTimer>(seconds, std::move(fire));
}

struct ManualClock::State {
    struct Entry {
        quint64 id;
        double due;
        std::function<void()> fire;
    };
    double now = 0;
    quint64 nextId = 1;
    QList<Entry> entries;

    void remove(quint64 id) {
        entries.removeIf([id](const Entry &e) { return e.id == id; });
    }
};

// Holds the clock's state weakly: a handle that outlives its clock cancels nothing.
class ManualClock::Handle : public Clock::Timer {
public:
    Handle(std::weak_ptr<State> state, quint64 id) : m_state(std::move(state)), m_id(id) {}
    ~Handle() override {
        if (auto state = m_state.lock()) state->remove(m_id);
    }

private:
    std::weak_ptr<State> m_state;
    quint64 m_id;
};

ManualClock::ManualClock(double start) : d(std::make_shared<State>()) {
    d->now = start;
}

ManualClock::~ManualClock() = default;

double ManualClock::now() const {
    return d->now;
}

std::unique_ptr<Clock::Timer> ManualClock::singleShot(double seconds, std::function<void()> fire) {
    const quint64 id = d->nextId++;
    // A negative delay counts as due now, but the call still waits for the next advance(), which
    // may be advance(0).
    d->entries.append({id, d->now + std::max(0.0, seconds), std::move(fire)});
    return std::make_unique<Handle>(d, id);
}

void ManualClock::setNow(double seconds) {
    // Only the time moves; entries it passes stay listed until advance() runs.
    d->now = seconds;
}

void ManualClock::advance(double seconds) {
    const double target = d->now + std::max(0.0, seconds);
    for (;;) {
        // Earliest due first; among equals the one scheduled first. A callback may schedule
        // or cancel timers, so the list is searched afresh each round.
        auto next = std::min_element(d->entries.begin(), d->entries.end(), [](const auto &a, const auto &b) {
            return a.due < b.due || (a.due == b.due && a.id < b.id);
        });
        if (next == d->entries.end() || next->due > target) break;
        // The callback sees its own due time, so what it schedules counts from there: in
        // advance(10) from 0, a call due at 3 that asks for 4 more seconds adds one at 7, which
        // still fires in this loop.
        d->now = next->due;
        // Taken out of the list before it runs, because the callback may change the list and leave
        // next dangling.
        auto fire = std::move(next->fire);
        d->entries.erase(next);
        fire();
    }
    d->now = target;
}

int ManualClock::pendingTimers() const {
    return int(d->entries.size());
}
