#pragma once

// Lyrics kept on disk so they work when the archive is slow or gone: one small JSON file per
// track ("<id>.json") plus an "index.json", in two folders of the same format. The bundle
// ships with the application and is read-only; the user folder is filled by a refresh from
// the archive and wins over the bundle. No state of its own: every call reads or writes the
// folders directly.

#include "catalog/detail.h"
#include "platform/json.h"

#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

class Clock;
class VaultAPI;
class VaultProfile;

namespace LyricsStore {

struct Folders {
    QString user;    // created by a refresh, removed by clear
    QString shipped; // may be absent or empty; then it holds nothing

    // "lyrics" in the data folder, and the profile's bundle.
    static Folders of(const QString &dataFolder, const VaultProfile &profile);
};

// The lyric fields of a per-track file: the same six a detail carries, replaced as a unit.
using Saved = DetailLyrics;

struct Status {
    qint64 user = 0;                 // per-track files in the user folder
    qint64 bundled = 0;              // per-track files in the shipped folder
    std::optional<double> synced;    // the user index's "synced"
    std::optional<double> bundledAt; // the shipped index's "synced"

    friend bool operator==(const Status &, const Status &) = default;
};

// What the index says about one track a refresh wrote.
struct IndexEntry {
    qint64 id = 0;
    QString title;
    QString author;
    std::optional<QString> era;
    qint64 dur = 0;
    bool words = false;
};

// The per-track file and the index a refresh writes; saved and synced are whole Unix seconds.
QByteArray encodeTrack(const Saved &lyrics, const IndexEntry &entry, qint64 saved);
QByteArray encodeIndex(qint64 synced, qint64 count, const QList<IndexEntry> &entries);

inline constexpr qint64 syncPageSize = 300;
// Only rows whose lyrics are neither null nor empty, by ascending id.
QString syncQuery();

// The user folder's file, else the shipped one. The first file that is a JSON object ends
// the search, even when it holds no usable lyrics.
std::optional<Saved> lookup(const Folders &folders, qint64 id);
// Lenient: reads what older or hand-made files hold as well as what the refresh writes.
Saved readSaved(const json::Object &object);
// The detail with its six lyric fields replaced by the stored ones when stored lyrics text
// exists; unchanged otherwise.
Detail applySaved(const Folders &folders, Detail detail);

// Reads only the folder listings and the two index files.
Status readStatus(const Folders &folders);
// Ids listed in the indexes of both folders.
QSet<qint64> knownIds(const Folders &folders);

// Removes the user folder with everything in it; errors are ignored.
void clear(const Folders &folders);

// Rows handled so far and the total the archive reported (negative when it reported none).
using Progress = std::function<void(qint64 rowsSoFar, qint64 total)>;

struct SyncResult {
    qint64 written = 0;           // per-track files written
    std::optional<QString> error; // what ended the refresh early

    bool ok() const { return !error.has_value(); }
};

// Downloads every track that has lyrics into the user folder, 300 rows a page, and writes a
// new index listing this refresh's tracks. A page's files go to disk on worker threads while
// the next page is on its way; progress is reported on the calling thread as each page
// arrives. A failed page ends the refresh with its error once the pages before it are on
// disk, keeping their files and the old index; nothing is written after the task ends. api
// and clock must outlive the task; the clock is read on the worker threads too.
QCoro::Task<SyncResult> sync(VaultAPI &api, Folders folders, Progress progress, const Clock &clock);

} // namespace LyricsStore
