/*
 * Holds the scrobbles that still have to be sent, oldest first, and mirrors them to a JSON file
 * when a path is set. Appending, dropping and clearing change the list in memory and then rewrite
 * the whole file, which load() reads back. Beyond the cap the oldest entries go first. m_removed
 * counts what has left the front, so a batch can be named by its position even if the list shrinks
 * while it is being sent.
 */
#include "integrations/lastfm/waitingscrobbles.h"

#include "platform/json.h"

#include <algorithm>
#include <climits>

using namespace std::string_view_literals;

QByteArray encodeWaitingScrobbles(const QList<WaitingScrobble> &scrobbles) {
    json::Writer w;
    w.startObject().key("scrobbles"sv).startArray();
    for (const WaitingScrobble &s : scrobbles) {
        w.startObject();
        w.key("artist"sv).string(s.artist);
        w.key("track"sv).string(s.track);
        w.key("album"sv).string(s.album);
        w.key("duration"sv).int64(s.duration);
        w.key("timestamp"sv).int64(s.timestamp);
        w.endObject();
    }
    w.endArray().endObject();
    return w.bytes();
}

std::optional<QList<WaitingScrobble>> decodeWaitingScrobbles(QByteArrayView bytes) {
    const auto document = json::parse(bytes);
    if (!document) return std::nullopt;
    json::Object root;
    if (document->root.get(root) != simdjson::SUCCESS) return std::nullopt;
    const auto array = json::arrayField(root, "scrobbles");
    if (!array) return std::nullopt;
    QList<WaitingScrobble> list;
    for (json::Element element : *array) {
        json::Object o;
        if (element.get(o) != simdjson::SUCCESS) return std::nullopt;
        auto artist = json::stringField(o, "artist");
        auto track = json::stringField(o, "track");
        auto album = json::stringField(o, "album");
        const auto duration = json::int64Field(o, "duration");
        const auto timestamp = json::int64Field(o, "timestamp");
        // One damaged entry makes the whole file unusable rather than silently lost.
        if (!artist || !track || !album || !duration || !timestamp || *duration < 0 || *duration > INT_MAX)
            return std::nullopt;
        // The range check above makes the narrowing to int lossless.
        list.append({std::move(*artist), std::move(*track), std::move(*album), int(*duration), *timestamp});
    }
    return list;
}

void WaitingScrobbles::load() {
    m_list.clear();
    if (m_file.path().isEmpty()) return;
    const auto bytes = m_file.read();
    if (!bytes) return;
    auto list = decodeWaitingScrobbles(*bytes);
    if (!list) {
        m_file.markUnreadable();
        return;
    }
    m_list = std::move(*list);
    // The trimmed list is not written back here; the next change saves it.
    if (m_list.size() > cap) removeFront(m_list.size() - cap);
}

void WaitingScrobbles::append(const WaitingScrobble &scrobble) {
    m_list.append(scrobble);
    if (m_list.size() > cap) removeFront(m_list.size() - cap);
    save();
}

void WaitingScrobbles::dropSent(qint64 start, qsizetype count) {
    // Entries of the batch that the cap or clear() removed during the call must not be counted
    // twice. With start 100, count 50 and m_removed at 103, 3 are gone and 47 are removed now.
    const qint64 gone = std::max<qint64>(m_removed - start, 0);
    if (gone >= count) return;
    removeFront(qsizetype(count - gone));
    save();
}

void WaitingScrobbles::clear() {
    removeFront(m_list.size());
    save();
}

void WaitingScrobbles::removeFront(qsizetype count) {
    count = std::clamp<qsizetype>(count, 0, m_list.size());
    m_list.remove(0, count);
    // Adds the clamped count, so m_removed grows by what really left.
    m_removed += count;
}

void WaitingScrobbles::save() {
    // A failed write keeps the list in memory authoritative for this run.
    if (!m_file.path().isEmpty()) m_file.write(encodeWaitingScrobbles(m_list));
}
