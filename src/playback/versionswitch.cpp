/*
 * Carries a listening position from one song over to another. Each side's lyrics become a sorted
 * list of folded lines; the line under the current position is looked up in the other list, and a
 * comparison of lengths, then the start, steps in when that gives no usable place. The switch
 * itself runs as a coroutine: it suspends while lyrics load, so it checks after each wait that
 * store and player still exist, and reads the position only after the last one.
 */
#include "playback/versionswitch.h"

#include "catalog/texts.h"
#include "lyrics/lrc.h"
#include "lyrics/wordmatch.h"
#include "playback/player.h"
#include "store/appstore.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace versions {

QList<TimedLine> timedLines(const Detail &detail) {
    const LRC::ParseResult parsed =
        LRC::attachWords(LRC::parse(detail.lyrics.value_or(QString())), detail.words).parsed;
    QList<TimedLine> lines;
    if (!parsed.timed) return lines;
    // The lyric clock runs behind the audio by the offset.
    const double offset = double(parsed.offsetMs + detail.offsetMs) / 1000.0;
    for (const LRC::Line &line : parsed.lines)
        if (line.t && line.kind == QLatin1String("line"))
            lines.append({*line.t + offset, searchKey(line.text)});
    // sameLine() searches this list by bisection, so it must be sorted by time. The stable sort
    // leaves lines with equal times in the order of the lyrics.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TimedLine &a, const TimedLine &b) { return a.at < b.at; });
    return lines;
}

namespace {

std::optional<double> sameLine(double time, const QList<TimedLine> &from, const QList<TimedLine> &to) {
    if (from.isEmpty() || to.isEmpty()) return std::nullopt;
    const auto after = std::upper_bound(from.begin(), from.end(), time,
                                        [](double t, const TimedLine &line) { return t < line.at; });
    if (after == from.begin()) return std::nullopt; // before the first line
    const qsizetype current = qsizetype(after - from.begin()) - 1;
    const QString &key = from.at(current).key;
    if (key.isEmpty()) return std::nullopt;
    // Counts earlier lines with the same text. On the third chorus repeat is 2; if the other
    // version has only two, the index is capped at 1 and its second chorus is taken.
    qsizetype repeat = 0;
    for (qsizetype i = 0; i < current; ++i)
        if (from.at(i).key == key) ++repeat;
    QList<qsizetype> matches;
    for (qsizetype i = 0; i < to.size(); ++i)
        if (to.at(i).key == key) matches.append(i);
    if (matches.isEmpty()) return std::nullopt;
    const qsizetype landing = matches.at(std::min(repeat, matches.size() - 1));
    const double start = to.at(landing).at;
    // How far into the line, but never into the next one.
    double into = time - from.at(current).at;
    // With the landing line at 40 s and the next at 43 s, at most 2.75 s is carried over. Lines
    // closer together than a quarter second give 0 rather than a negative offset.
    if (landing + 1 < to.size()) into = std::min(into, std::max(0.0, to.at(landing + 1).at - start - 0.25));
    return std::max(0.0, start + into);
}

} // namespace

double switchPosition(double time, const Side &from, const Side &to) {
    if (!std::isfinite(time) || time <= 0) return 0;
    if (const auto line = sameLine(time, from.lines, to.lines)) {
        // A line that starts past the known end of the target is not used; the lengths decide
        // instead.
        if (to.duration <= 0 || *line < to.duration) return *line;
    }
    if (from.duration > 0 && to.duration > 0) {
        const double ratio = std::max(from.duration, to.duration) / std::min(from.duration, to.duration);
        // Lengths of 200 s and 230 s have a ratio of 1.15, so 100 s becomes 115 s; 200 s and 250 s
        // give 1.25 and fall through to the start.
        if (ratio <= similarLengths && time < from.duration) return time / from.duration * to.duration;
    }
    return 0;
}

QCoro::Task<> switchTo(AppStore *store, Player *player, qint64 id) {
    QPointer<AppStore> storeAlive(store);
    QPointer<Player> playerAlive(player);
    if (!store || !player || !player->current()) co_return;
    // Both songs are copied, so nothing below depends on pointers into the player or store lasting
    // across the waits.
    const Song from = *player->current();
    const Song *found = store->byId().find(id);
    if (!found || found->id() == from.id()) co_return;
    const Song to = *found;

    QList<TimedLine> fromLines, toLines;
    if (from.lyr() && to.lyr()) {
        auto loadingFrom = store->loadDetail(from.id());
        const std::optional<Detail> fromDetail = co_await loadingFrom;
        if (!storeAlive || !playerAlive) co_return;
        auto loadingTo = store->loadDetail(to.id());
        const std::optional<Detail> toDetail = co_await loadingTo;
        if (!storeAlive || !playerAlive) co_return;
        if (fromDetail && toDetail) {
            fromLines = timedLines(*fromDetail);
            toLines = timedLines(*toDetail);
        }
    }
    // The song may have changed during loading. The position is read after this check, so playback
    // that went on meanwhile is counted.
    if (!player->current() || player->current()->id() != from.id()) co_return;
    const double fromDuration = player->duration() > 0 ? player->duration() : double(from.dur());
    const double at =
        switchPosition(player->currentTime(), Side{fromDuration, fromLines}, Side{double(to.dur()), toLines});
    player->switchVersion(to.id(), at);
}

} // namespace versions
