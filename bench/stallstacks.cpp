#include "stallstacks.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <limits>
#include <map>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

constexpr int depth = 40;
constexpr int capacity = 20000;

struct Sample {
    qint64 stall = 0; // the tick the stall followed, which groups the samples of one stall
    int frames = 0;
    void *pc[depth];
};

// Shared with the signal handler, which may only touch these.
Sample *g_samples = nullptr;
std::atomic<int> g_used{0};
std::atomic<qint64> g_currentStall{0};

void onSample(int) {
    const int i = g_used.fetch_add(1, std::memory_order_relaxed);
    if (i >= capacity || !g_samples) return;
    g_samples[i].stall = g_currentStall.load(std::memory_order_relaxed);
    g_samples[i].frames = backtrace(g_samples[i].pc, depth);
}

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "binary(mangled+0x1f) [0x...]" to the demangled function name.
QString functionOf(void *pc) {
    char **names = backtrace_symbols(&pc, 1);
    if (!names) return QStringLiteral("?");
    QString text = QString::fromLocal8Bit(names[0]);
    std::free(names);
    const qsizetype open = text.indexOf(u'('), plus = text.indexOf(u'+', open);
    if (open < 0 || plus <= open + 1) return text.section(u' ', 0, 0);
    const QByteArray mangled = text.mid(open + 1, plus - open - 1).toLatin1();
    int status = 0;
    char *plain = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
    const QString name = status == 0 && plain ? QString::fromLocal8Bit(plain) : QString::fromLatin1(mangled);
    std::free(plain);
    return name.left(160);
}

} // namespace

struct StallStacks::State {
    double thresholdMs;
    pthread_t main = pthread_self();
    std::atomic<qint64> lastTick{std::numeric_limits<qint64>::max() / 2}; // resting until the first tick
    std::atomic<bool> running{true};
    std::vector<Sample> samples = std::vector<Sample>(capacity);
    std::map<qint64, double> longest; // per stall (its start tick), the longest gap seen
    std::thread watcher;
};

StallStacks::StallStacks(double thresholdMs) : d(std::make_unique<State>()) {
    d->thresholdMs = thresholdMs;
    g_samples = d->samples.data();
    g_used = 0;
    // The first backtrace loads the unwinder; not inside a signal handler.
    void *warm[4];
    backtrace(warm, 4);
    struct sigaction action {};
    action.sa_handler = onSample;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPROF, &action, nullptr);
    d->watcher = std::thread([state = d.get()] {
        while (state->running.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(1000));
            const qint64 last = state->lastTick.load();
            const double gapMs = double(nowNs() - last) / 1e6;
            if (gapMs > state->thresholdMs) {
                g_currentStall = last;
                pthread_kill(state->main, SIGPROF);
            }
        }
    });
}

StallStacks::~StallStacks() {
    d->running = false;
    d->watcher.join();
    signal(SIGPROF, SIG_DFL);
    g_samples = nullptr;
}

// A last tick this far ahead reads as no gap at all.
constexpr qint64 resting = std::numeric_limits<qint64>::max() / 2;

void StallStacks::tick() {
    const qint64 now = nowNs();
    const qint64 last = d->lastTick.exchange(now);
    const double gapMs = double(now - last) / 1e6;
    if (last != resting && gapMs > d->thresholdMs) d->longest[last] = gapMs;
}

void StallStacks::rest() {
    d->lastTick = resting;
}

QString StallStacks::report(int stalls, int frames) const {
    QList<std::pair<double, qint64>> order;
    for (const auto &[start, gap] : d->longest)
        order.append({gap, start});
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    const int used = std::min(g_used.load(), capacity);
    // A sample in poll means the main thread was waiting for events, not working: the tick was
    // late because the process did not get the processor. So does a stall with far fewer
    // samples than its length, as the watcher did not run either.
    const auto waiting = [](const Sample &sample) {
        for (int f = 2; f < std::min(sample.frames, 6); ++f) {
            const QString name = functionOf(sample.pc[f]);
            if (name.contains(QLatin1String("poll")) || name.contains(QLatin1String("g_main_context_iteration")))
                return true;
        }
        return false;
    };
    QStringList out;
    int measured = 0, idle = 0;
    for (int i = 0; i < used; ++i) {
        const Sample &sample = d->samples[size_t(i)];
        if (!d->longest.count(sample.stall)) continue;
        ++measured;
        if (waiting(sample)) ++idle;
    }
    out << QStringLiteral("stalls over %1 ms: %2; samples in them %3, of which %4 found the main thread waiting "
                          "for events")
               .arg(d->thresholdMs)
               .arg(order.size())
               .arg(measured)
               .arg(idle);
    // Where the samples found the main thread working, over every stall.
    QHash<QString, int> working;
    for (int i = 0; i < used; ++i) {
        const Sample &sample = d->samples[size_t(i)];
        if (!d->longest.count(sample.stall) || waiting(sample)) continue;
        QStringList names;
        for (int f = 2; f < sample.frames && names.size() < frames; ++f)
            names << functionOf(sample.pc[f]);
        ++working[names.join(QStringLiteral("\n      "))];
    }
    QList<std::pair<int, QString>> busiest;
    for (auto it = working.cbegin(); it != working.cend(); ++it)
        busiest.append({it.value(), it.key()});
    std::sort(busiest.begin(), busiest.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    out << QStringLiteral("where the samples found the main thread working:");
    for (qsizetype c = 0; c < std::min<qsizetype>(6, busiest.size()); ++c)
        out << QStringLiteral("   %1x  %2").arg(busiest[c].first).arg(busiest[c].second);
    for (qsizetype s = 0; s < std::min<qsizetype>(stalls, order.size()); ++s) {
        const qint64 stall = order[s].second;
        // Each innermost-frames stack of this stall, counted.
        QHash<QString, int> stacks;
        int taken = 0;
        for (int i = 0; i < used; ++i) {
            const Sample &sample = d->samples[size_t(i)];
            if (sample.stall != stall) continue;
            ++taken;
            QStringList names;
            // Frame 0 is the handler, 1 the signal trampoline.
            for (int f = 2; f < sample.frames && names.size() < frames; ++f)
                names << functionOf(sample.pc[f]);
            ++stacks[names.join(QStringLiteral("\n      "))];
        }
        out << QStringLiteral("stall of %1 ms: %2 samples (about %3 if the process had run)")
                   .arg(order[s].first, 0, 'f', 1)
                   .arg(taken)
                   .arg(int(order[s].first - d->thresholdMs));
        QList<std::pair<int, QString>> counted;
        for (auto it = stacks.cbegin(); it != stacks.cend(); ++it)
            counted.append({it.value(), it.key()});
        std::sort(counted.begin(), counted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        for (qsizetype c = 0; c < std::min<qsizetype>(2, counted.size()); ++c)
            out << QStringLiteral("   %1x  %2").arg(counted[c].first).arg(counted[c].second);
    }
    return out.join(u'\n');
}
