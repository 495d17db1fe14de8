#pragma once

// Serves track details: from memory, from the track's file in the data folder, from the
// archive, and when the archive cannot be reached, from an old file or from the catalog.
// Runs on the main thread between its awaits.

#include "catalog/detail.h"
#include "catalog/song.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

#include <QCoro/QCoroTask>

class DetailLoader : public QObject {
    Q_OBJECT
public:
    // A detail read from the archive, or why not (the description is never shown from here).
    using Fetched = std::variant<Detail, QString>;
    // Keep the returned task independent of the callable: a capturing coroutine lambda loses
    // its captures when the callable goes away, so forward to a function taking parameters.
    using Fetch = std::function<QCoro::Task<Fetched>(qint64 id)>;
    using Now = std::function<double()>;                                       // Unix seconds
    using SongById = std::function<std::optional<Song>(qint64 id)>;            // the catalog
    using SavedLyrics = std::function<std::optional<DetailLyrics>(qint64 id)>; // lyrics the user holds

    DetailLoader(Fetch fetch, QString dataFolder, Now now, SongById songById, QObject *parent = nullptr);

    // Without it, no saved lyrics exist.
    void setSavedLyrics(SavedLyrics lookup) { m_savedLyrics = std::move(lookup); }

    // Nothing only when neither the archive, nor a file, nor the catalog, nor the saved lyrics
    // know the id.
    QCoro::Task<std::optional<Detail>> loadDetail(qint64 id);

    const QHash<qint64, Detail> &detailCache() const { return m_detailCache; }
    // Forgets the details held in memory; the files stay and are overwritten by later fetches.
    void clearCache() { m_detailCache.clear(); }

    QString filePath(qint64 id) const;

private:
    Detail withSaved(Detail detail) const;
    std::optional<Detail> offline(qint64 id) const;

    Fetch m_fetch;
    QString m_dataFolder;
    Now m_now;
    SongById m_songById;
    SavedLyrics m_savedLyrics;
    QHash<qint64, Detail> m_detailCache;
};
