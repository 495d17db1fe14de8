#pragma once

// The play queue as it is kept between runs: what was playing, in which order, where in the
// song, and the modes it played under. The file sits in the data folder as "queue.json".

#include "catalog/songindex.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct SavedQueue {
    QList<qint64> queue;
    QList<qint64> source;
    int qIndex = -1;
    int qAt = -1;
    QString ctxLabel;
    bool shuffle = false;
    QString repeatMode = QStringLiteral("off");
    double position = 0;    // seconds into queue[qIndex]
    bool scrobbled = false; // queue[qIndex] was scrobbled in the load the position belongs to

    bool isEmpty() const { return queue.isEmpty(); }
    friend bool operator==(const SavedQueue &, const SavedQueue &) = default;
};

QByteArray encodeSavedQueue(const SavedQueue &saved);
// Nothing when the bytes are not a complete record of the right types. An index outside the
// queue is brought back inside it, from the start of its song: the list itself is still good.
std::optional<SavedQueue> decodeSavedQueue(QByteArrayView bytes);

// The record fitted to the catalog of this run: songs it no longer holds are dropped, the
// index stays on the same entry where that survives and otherwise moves to the entry that
// would have played next (from its start). Empty when no entry survives.
SavedQueue fitToCatalog(const SavedQueue &saved, const SongIndex &byId);

class SavedQueueFile {
public:
    explicit SavedQueueFile(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }
    // Nothing when there is no file. A file that cannot be used is moved aside at once
    // (kept as "<name>.unreadable-<Unix time>"), so its bytes survive and the next run does not
    // meet it again.
    std::optional<SavedQueue> load();
    bool save(const SavedQueue &saved);
    void remove();

private:
    QString m_path;
};
