#pragma once

// The user's own records: likes, playlists, listening history, play counts and downloads.
// Plain values; the operations that change them live with the store.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

struct Playlist {
    QString id; // random UUID, lower-case text
    QString name;
    QList<qint64> songs;
    double created = 0; // Unix seconds

    friend bool operator==(const Playlist &, const Playlist &) = default;
};

struct HistoryEntry {
    qint64 id = 0; // the song
    double at = 0; // Unix seconds when the play was counted

    friend bool operator==(const HistoryEntry &, const HistoryEntry &) = default;
};

struct DownloadInfo {
    QString rel;     // relative to the data folder: "downloads/<id>.<ext>"
    double at = 0;   // Unix seconds when the download finished
    qint64 size = 0; // bytes; 0 when it could not be read

    friend bool operator==(const DownloadInfo &, const DownloadInfo &) = default;
};

// Maps keyed by song hold the id as decimal text, as in the file (JSON keys are strings).
struct Library {
    static constexpr int historyLimit = 500;

    QList<qint64> likes; // in the order they were liked
    QHash<QString, double> likedAt;
    QList<Playlist> playlists;   // creation order
    QList<HistoryEntry> history; // oldest first
    QHash<QString, qint64> playCounts;
    QHash<QString, DownloadInfo> downloads;

    friend bool operator==(const Library &, const Library &) = default;
};

// The key a song has in the maps above.
inline QString songKey(qint64 id) {
    return QString::number(id);
}

QByteArray encodeLibrary(const Library &library);
// Every key is required: a missing key, a wrong type or bad JSON gives nothing, with a short
// reason in error when asked.
std::optional<Library> decodeLibrary(QByteArrayView bytes, QString *error = nullptr);
