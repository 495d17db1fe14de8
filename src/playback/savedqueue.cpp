/*
 * Turns the play queue into a JSON record and back, and fits a loaded record to the songs of the
 * current catalog. Saving encodes and writes; loading reads and decodes, checking only the form of
 * the record. Songs the catalog lacks are dropped later, when Player::restoreQueue calls
 * fitToCatalog. The keys written and read must stay the same, as one missing field, "scrobbled"
 * aside, rejects the whole record.
 */
#include "playback/savedqueue.h"

#include "platform/files.h"
#include "platform/json.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <cmath>

using namespace std::string_view_literals;

namespace {

void writeIds(json::Writer &w, std::string_view key, const QList<qint64> &ids) {
    w.key(key).startArray();
    for (qint64 id : ids)
        w.int64(id);
    w.endArray();
}

// One element that is not an integer rejects the list: leaving it out would shift the entries that
// qIndex and qAt count.
std::optional<QList<qint64>> readIds(const json::Object &o, std::string_view key) {
    const auto array = json::arrayField(o, key);
    if (!array) return std::nullopt;
    QList<qint64> ids;
    for (json::Element element : *array) {
        int64_t id = 0;
        if (element.get_int64().get(id) != simdjson::SUCCESS) return std::nullopt;
        ids.append(id);
    }
    return ids;
}

// The modes Player compares against; decoding turns another value into "off" and keeps the rest of
// the record.
bool knownMode(const QString &mode) {
    return mode == QLatin1String("off") || mode == QLatin1String("all") || mode == QLatin1String("one");
}

} // namespace

QByteArray encodeSavedQueue(const SavedQueue &s) {
    json::Writer w;
    w.startObject();
    writeIds(w, "queue"sv, s.queue);
    writeIds(w, "source"sv, s.source);
    w.key("qIndex"sv).int64(s.qIndex);
    w.key("qAt"sv).int64(s.qAt);
    w.key("ctxLabel"sv).string(s.ctxLabel);
    w.key("shuffle"sv).boolean(s.shuffle);
    w.key("repeatMode"sv).string(s.repeatMode);
    w.key("position"sv).number(s.position);
    w.key("scrobbled"sv).boolean(s.scrobbled);
    w.endObject();
    return w.bytes();
}

std::optional<SavedQueue> decodeSavedQueue(QByteArrayView bytes) {
    const auto document = json::parse(bytes);
    if (!document) return std::nullopt;
    json::Object o;
    if (document->root.get(o) != simdjson::SUCCESS) return std::nullopt;

    SavedQueue s;
    auto queue = readIds(o, "queue");
    auto source = readIds(o, "source");
    const auto qIndex = json::int64Field(o, "qIndex");
    const auto qAt = json::int64Field(o, "qAt");
    auto label = json::stringField(o, "ctxLabel");
    const auto shuffle = json::boolField(o, "shuffle");
    auto mode = json::stringField(o, "repeatMode");
    const auto position = json::doubleField(o, "position");
    if (!queue || !source || !qIndex || !qAt || !label || !shuffle || !mode || !position) return std::nullopt;
    // A cursor beyond an int can only come from a damaged file.
    if (*qAt < -1 || *qAt > INT_MAX) return std::nullopt;

    s.queue = std::move(*queue);
    s.source = std::move(*source);
    s.qAt = int(*qAt);
    s.ctxLabel = std::move(*label);
    s.shuffle = *shuffle;
    s.repeatMode = knownMode(*mode) ? std::move(*mode) : QStringLiteral("off");
    s.position = std::isfinite(*position) ? std::max(*position, 0.0) : 0.0;
    // Files written before the mark existed lack it; their song is taken as not scrobbled.
    s.scrobbled = json::boolField(o, "scrobbled").value_or(false);
    // This is -1 for an empty queue, where -1 is then the only index accepted. With three entries,
    // a saved index of 7 becomes 2. The check runs on 64 bits, before the value is narrowed to an
    // int.
    const qint64 last = qint64(s.queue.size()) - 1;
    if (*qIndex < -1 || *qIndex > last) {
        // The position and the mark belonged to an entry that is not there.
        s.qIndex = int(std::clamp<qint64>(*qIndex, -1, last));
        s.position = 0;
        s.scrobbled = false;
    } else {
        s.qIndex = int(*qIndex);
    }
    return s;
}

SavedQueue fitToCatalog(const SavedQueue &saved, const SongIndex &byId) {
    SavedQueue fitted = saved;
    fitted.queue.clear();
    fitted.source.clear();
    fitted.qIndex = -1;
    int beforeCurrent = 0; // surviving entries ahead of the saved current one
    int beforeCursor = 0;  // surviving entries ahead of the in-line cursor
    for (qsizetype i = 0; i < saved.queue.size(); ++i) {
        const qint64 id = saved.queue.at(i);
        if (!byId.contains(id)) continue;
        // The size before the append is the index this entry is about to get.
        if (i == saved.qIndex) fitted.qIndex = int(fitted.queue.size());
        if (i < saved.qIndex) ++beforeCurrent;
        if (i < saved.qAt) ++beforeCursor;
        fitted.queue.append(id);
    }
    for (qint64 id : saved.source)
        if (byId.contains(id)) fitted.source.append(id);
    // The modes and label are dropped as well, even if songs survive in the source; restoreQueue
    // then restores nothing.
    if (fitted.queue.isEmpty()) return SavedQueue{};

    // With A, B, C, D and C current but gone, two entries survive ahead of it, so index 2 is now
    // D. If D is gone too, the minimum gives 1, the last survivor. A saved index of -1 ends up at
    // 0.
    if (fitted.qIndex < 0) {
        // The song that was playing is gone: the one that would have followed it starts over.
        fitted.qIndex = std::min(beforeCurrent, int(fitted.queue.size()) - 1);
        fitted.position = 0;
        fitted.scrobbled = false;
    }
    // Counting survivors keeps the cursor behind the same entries: a cursor of 4 becomes 3 when
    // one of the first four is dropped.
    fitted.qAt = saved.qAt < 0 ? -1 : beforeCursor;
    return fitted;
}

std::optional<SavedQueue> SavedQueueFile::load() {
    const auto bytes = files::read(m_path);
    if (!bytes) {
        // A failed read does not tell a missing file from an unreadable one, and only the latter
        // can be moved.
        if (QFileInfo::exists(m_path)) files::moveAside(m_path);
        return std::nullopt;
    }
    auto saved = decodeSavedQueue(*bytes);
    if (!saved) files::moveAside(m_path);
    return saved;
}

bool SavedQueueFile::save(const SavedQueue &saved) {
    return files::writeAtomically(m_path, encodeSavedQueue(saved));
}

void SavedQueueFile::remove() {
    QFile::remove(m_path);
}
