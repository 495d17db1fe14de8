#include "catalog/detailloader.h"

#include "platform/files.h"

#include <QDir>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace {

std::optional<Detail> readDetailFile(const QString &path) {
    const auto bytes = files::read(path);
    return bytes ? decodeDetail(*bytes) : std::nullopt;
}

void writeDetailFile(const QString &path, const QByteArray &bytes) {
    // A detail that cannot be kept on disk is still good for this run.
    files::writeAtomically(path, bytes);
}

} // namespace

DetailLoader::DetailLoader(Fetch fetch, QString dataFolder, Now now, SongById songById, QObject *parent)
    : QObject(parent), m_fetch(std::move(fetch)), m_dataFolder(std::move(dataFolder)), m_now(std::move(now)),
      m_songById(std::move(songById)) {}

QString DetailLoader::filePath(qint64 id) const {
    return QDir(m_dataFolder)
        .filePath(QStringLiteral("details/") + QString::number(id) + QStringLiteral(".json"));
}

Detail DetailLoader::withSaved(Detail detail) const {
    if (!m_savedLyrics) return detail;
    const qint64 id = detail.id;
    return applySavedLyrics(std::move(detail), m_savedLyrics(id));
}

std::optional<Detail> DetailLoader::offline(qint64 id) const {
    const std::optional<DetailLyrics> saved = m_savedLyrics ? m_savedLyrics(id) : std::nullopt;
    const std::optional<Song> song = m_songById ? m_songById(id) : std::nullopt;
    if (!song && !saved) return std::nullopt;
    Detail detail;
    if (song) detail = offlineDetail(*song);
    detail.id = id;
    if (saved) detail.setLyricFields(*saved);
    return detail;
}

QCoro::Task<std::optional<Detail>> DetailLoader::loadDetail(qint64 id) {
    QPointer<DetailLoader> self(this);

    if (const auto held = m_detailCache.constFind(id);
        held != m_detailCache.constEnd() && isFresh(*held, m_now()))
        co_return *held;

    // Temporaries inside a co_await expression are not safe with this compiler: every awaited
    // value is a named local first.
    const QString path = filePath(id);
    QFuture<std::optional<Detail>> reading = QtConcurrent::run(readDetailFile, path);
    std::optional<Detail> stale = co_await reading;
    if (!self) co_return std::nullopt;
    if (stale && isFresh(*stale, m_now())) {
        Detail detail = withSaved(std::move(*stale));
        m_detailCache.insert(id, detail);
        co_return detail;
    }

    Fetched fetched = QStringLiteral("no archive");
    if (m_fetch) {
        // The callable is copied into this frame so it outlives a loader destroyed mid-fetch.
        const Fetch fetch = m_fetch;
        QCoro::Task<Fetched> fetching = fetch(id);
        fetched = co_await std::move(fetching);
        if (!self) co_return std::nullopt;
    }

    if (auto *detail = std::get_if<Detail>(&fetched)) {
        QFuture<void> writing = QtConcurrent::run(writeDetailFile, path, encodeDetail(*detail));
        co_await writing;
        if (!self) co_return std::nullopt;
        Detail served = withSaved(std::move(*detail));
        m_detailCache.insert(id, served);
        co_return served;
    }

    // An old detail beats none; it keeps its old fetchedAt so the next call asks again.
    if (stale) {
        Detail detail = withSaved(std::move(*stale));
        m_detailCache.insert(id, detail);
        co_return detail;
    }
    co_return offline(id);
}
