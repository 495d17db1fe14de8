#include "lyrics/lyricssearch.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtConcurrent/qtconcurrenttask.h>
#include <utility>

#include <QCoro/QCoroFuture>

LyricsSearch::LyricsSearch(LyricsStore::Folders folders, QString indexPath, QObject *parent)
    : QObject(parent), m_folders(std::move(folders)), m_indexPath(std::move(indexPath)) {}

void LyricsSearch::load() {
    if (m_loadAsked) return;
    m_loadAsked = true;
    m_reuseSaved = true;
    ++m_wanted;
    work();
}

void LyricsSearch::rebuild() {
    m_loadAsked = true;
    m_reuseSaved = false;
    ++m_wanted;
    work();
}

QCoro::Task<> LyricsSearch::work() {
    if (m_working) co_return;
    m_working = true;
    QPointer<LyricsSearch> self(this);
    while (m_done < m_wanted) {
        const quint64 answering = m_wanted;
        const bool reuse = std::exchange(m_reuseSaved, false);
        // Handed over by pointer: a future's result comes out as a copy, made on this thread.
        auto building = QtConcurrent::run([folders = m_folders, path = m_indexPath, reuse] {
            return std::make_shared<const LyricsIndex::Index>(LyricsIndex::loadOrBuild(folders, path, reuse));
        });
        std::shared_ptr<const LyricsIndex::Index> built = co_await building;
        if (!self) co_return;
        // The index replaced is freed on the pool: tens of megabytes let go here would be felt.
        QtConcurrent::task([old = std::exchange(m_index, std::move(built))] {
        }).spawn(QtConcurrent::FutureResult::Ignore);
        m_done = answering;
        ++m_generation;
        Q_EMIT changed();
    }
    m_working = false;
}
