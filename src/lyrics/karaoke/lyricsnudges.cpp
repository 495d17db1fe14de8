/*
 * Holds the nudges in a hash filled once at construction; each nudge that changes a value rewrites
 * the whole file from it, so entries skipped on loading vanish from disk then.
 */
#include "lyricsnudges.h"

#include "platform/files.h"
#include "platform/json.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>

LyricsNudges::LyricsNudges(const QString &folder, QObject *parent)
    : QObject(parent), m_path(QDir(folder).filePath(fileName())) {
    read();
}

void LyricsNudges::read() {
    m_tenths.clear();
    const std::optional<QByteArray> bytes = files::read(m_path);
    if (!bytes) return;
    const std::optional<json::Document> doc = json::parse(QByteArrayView(*bytes));
    if (!doc) return;
    json::Object object;
    if (doc->root.get_object().get(object) != simdjson::SUCCESS) return;
    for (auto [key, value] : object) {
        bool ok = false;
        const qint64 id = json::toQString(key).toLongLong(&ok);
        const std::optional<double> tenths = json::asDouble(value);
        if (!ok || !tenths || !std::isfinite(*tenths)) continue;
        // Rounding comes before the range check: 600.4 loads as 600, while 601 is dropped, not
        // clamped. Zero is dropped because absence already means it.
        const double rounded = std::round(*tenths);
        if (rounded == 0 || std::abs(rounded) > limitTenths) continue;
        m_tenths.insert(id, int(rounded));
    }
}

bool LyricsNudges::write() const {
    QList<qint64> ids = m_tenths.keys();
    // QHash has no fixed order; sorting keeps the file's order stable.
    std::sort(ids.begin(), ids.end());
    json::Writer w;
    w.startObject();
    for (qint64 id : ids) w.key(QString::number(id)).int64(m_tenths.value(id));
    w.endObject();
    return files::writeAtomically(m_path, w.bytes());
}

int LyricsNudges::nudge(qint64 id, int steps) {
    const int value = std::clamp(tenths(id) + steps, -limitTenths, limitTenths);
    // At 598, 5 steps stop at 600; one more returns here, with no write or signal.
    if (value == tenths(id)) return value;
    if (value == 0)
        m_tenths.remove(id);
    else
        m_tenths.insert(id, value);
    // A failed write leaves the value in force for this run.
    write();
    Q_EMIT changed();
    return value;
}

void LyricsNudges::clear() {
    const bool had = !m_tenths.isEmpty();
    m_tenths.clear();
    // Runs even when the hash is empty, as a file whose entries were all skipped may remain.
    QFile::remove(m_path);
    if (had) Q_EMIT changed();
}
