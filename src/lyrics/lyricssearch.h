#pragma once

// Keeps the lyrics index of this computer: read from its saved file, or built when that is
// missing, damaged or older than the lyric folders; built again when the stored lyrics change.
// All the work runs on the thread pool; the index in use is replaced whole, on the main
// thread, and stays searchable meanwhile.

#include "lyrics/lyricsindex.h"
#include "lyrics/lyricsstore.h"

#include <QObject>
#include <QString>
#include <memory>

#include <QCoro/QCoroTask>

class LyricsSearch : public QObject {
    Q_OBJECT
public:
    LyricsSearch(LyricsStore::Folders folders, QString indexPath, QObject *parent = nullptr);

    // The first call reads or builds the index; later calls do nothing.
    void load();
    // Builds the index again from the folders. A call while a build runs makes one more after it.
    void rebuild();

    // Empty until the first load ends; shared, so a search may keep it while it is replaced.
    std::shared_ptr<const LyricsIndex::Index> index() const { return m_index; }
    bool ready() const { return m_index != nullptr; }
    // Moves on with every new index, so rankings made for an older one are known stale.
    quint64 generation() const { return m_generation; }
    QString indexPath() const { return m_indexPath; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> work();

    LyricsStore::Folders m_folders;
    QString m_indexPath;
    std::shared_ptr<const LyricsIndex::Index> m_index;
    quint64 m_generation = 0;
    quint64 m_wanted = 0; // requests made
    quint64 m_done = 0;   // requests an index in use answers
    bool m_loadAsked = false;
    bool m_reuseSaved = false;
    bool m_working = false;
};
