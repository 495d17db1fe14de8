#include "lyricsloader.h"

#include "lyrics/wordmatch.h"
#include "platform/clock.h"

#include <QPointer>
#include <coroutine>
#include <memory>
#include <utility>

namespace {

// Suspends the coroutine until the clock's one-shot fires. The timer lives in the awaiting
// frame, so the wait is over when the clock says so, whatever happened to the loader.
struct ClockWait {
    Clock &clock;
    double seconds;
    std::shared_ptr<Clock::Timer> timer;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        // The handle resumes inside the clock's callback, so the rest of fetchLoop runs from
        // there.
        timer = clock.singleShot(seconds, [handle] { handle.resume(); });
    }
    void await_resume() noexcept {}
};

} // namespace

LyricsLoader::LyricsLoader(Clock &clock, Fetch fetch, QObject *parent)
    : QObject(parent), m_clock(clock), m_fetch(std::move(fetch)) {}

LyricsLoader::~LyricsLoader() = default;

QString LyricsLoader::loadingText() { return QStringLiteral("loading lyrics…"); }
QString LyricsLoader::noLyricsText() { return QStringLiteral("no lyrics for this one yet"); }
QString LyricsLoader::failedText() { return QStringLiteral("couldn’t load the lyrics, check your connection"); }
QString LyricsLoader::untimedNote() { return QStringLiteral("lyrics aren’t time-synced for this track yet."); }
QString LyricsLoader::estimatedNote() { return QStringLiteral("timing is estimated and may drift slightly."); }

// A message is shaped as one ordinary line without a time, so it is shown by the same means as
// lyrics.
QList<LyricItem> LyricsLoader::statusLine(const QString &text) {
    LyricItem item;
    item.kind = QStringLiteral("line");
    item.text = text;
    return {item};
}

void LyricsLoader::publish(const QList<LyricItem> &items, bool timed, std::optional<QString> note) {
    m_items = items;
    m_timed = timed;
    m_note = std::move(note);
    ++m_gen;
    Q_EMIT changed();
}

void LyricsLoader::setTrack(const std::optional<Song> &song) {
    const std::optional<qint64> id = song ? std::optional<qint64>(song->id()) : std::nullopt;
    if (id != m_current) ++m_run;
    m_current = id;
    if (!song) {
        // Forgetting the track too: the same song chosen again afterwards must load again
        // rather than keep the empty panel.
        m_lyricsFor.reset();
        publish({}, false, std::nullopt);
        return;
    }
    if (m_lyricsFor == song->id()) return;
    m_lyricsFor = song->id();
    publish(statusLine(loadingText()), false, std::nullopt);
    if (!song->lyr()) {
        publish(statusLine(noLyricsText()), false, std::nullopt);
        return;
    }
    fetchLoop(song->id(), m_run);
}

QCoro::Task<> LyricsLoader::fetchLoop(qint64 id, quint64 run) {
    QPointer<LyricsLoader> self(this);
    // Copied into the frame: both outlive a loader destroyed mid-fetch.
    const Fetch fetch = m_fetch;
    Clock &clock = m_clock;
    std::optional<Detail> detail;
    for (int attempt = 0; attempt < fetchAttempts; ++attempt) {
        if (fetch) {
            QCoro::Task<std::optional<Detail>> fetching = fetch(id);
            detail = co_await std::move(fetching);
        }
        // The loader may have been destroyed or moved to another track during the wait, so self is
        // tested before any member is touched, here and after the pause below.
        if (!self || !self->isCurrentRun(id, run)) co_return;
        if (detail) break;
        // The pauses are one, two, three retrySteps and so on; the last failed attempt also has
        // its pause before the failure text appears.
        ClockWait waiting{clock, (attempt + 1) * retryStep, nullptr};
        co_await waiting;
        if (!self || !self->isCurrentRun(id, run)) co_return;
    }
    self->finish(detail);
}

void LyricsLoader::finish(const std::optional<Detail> &detail) {
    if (!detail) {
        m_lyricsFor.reset(); // the next start of the loader tries again
        publish(statusLine(failedText()), false, std::nullopt);
        return;
    }
    // The words the archive timed fill their lines word by word; an untimed text they spell
    // becomes timed.
    const LRC::ParseResult parsed =
        LRC::attachWords(LRC::parse(detail->lyrics.value_or(QString())), detail->words).parsed;
    if (parsed.lines.isEmpty()) {
        publish(statusLine(noLyricsText()), false, std::nullopt);
        return;
    }
    m_offset = double(parsed.offsetMs + detail->offsetMs) / 1000.0;
    std::optional<QString> note;
    if (!parsed.timed)
        note = untimedNote();
    else if (detail->estimated)
        note = estimatedNote();
    publish(LRC::makeItems(parsed.lines, parsed.timed), parsed.timed, std::move(note));
}
