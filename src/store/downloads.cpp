// The store's download operations: what to fetch, where it lands, and what the library
// records once it is there.

#include "store/appstore.h"
#include "library/downloadmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

DownloadManager &AppStore::downloader() {
    if (!m_downloader) {
        m_downloader = new DownloadManager(this);
        m_downloader->setDataFolder(m_dataFolder);
        connect(m_downloader, &DownloadManager::progressed, this, [this](qint64 id, double fraction) {
            // A report overtaken by the outcome must not bring the entry back.
            if (m_downloadProgress.contains(id)) setDownloadProgress(id, fraction);
        });
        connect(m_downloader, &DownloadManager::finished, this, &AppStore::downloadFinished);
        connect(m_downloader, &DownloadManager::failed, this, &AppStore::downloadFailed);
    }
    return *m_downloader;
}

void AppStore::download(const Song &song) {
    if (m_lib.downloads.contains(songKey(song.id())) || m_downloadProgress.contains(song.id())) return;
    const auto url = m_api.audioURL(song);
    if (!url) return;
    setDownloadProgress(song.id(), 0.0);
    const QString rel =
        QStringLiteral("downloads/") + songKey(song.id()) + QLatin1Char('.') + downloadExtension(song.path());
    downloader().begin(song.id(), *url, rel);
}

void AppStore::downloadFinished(qint64 id, const QString &rel, qint64 size) {
    setDownloadProgress(id, std::nullopt);
    m_lib.downloads.insert(songKey(id), DownloadInfo{rel, m_clock.now(), size});
    Q_EMIT libChanged();
    saveLibrary();
    // The song may have left the catalog while the file was on its way; the file is kept.
    const Song *song = m_byId.find(id);
    const QString name = song ? song->nm() : QStringLiteral("track");
    showToast(QStringLiteral("saved \"") + name + QLatin1Char('"'), QStringLiteral("ok"));
}

void AppStore::downloadFailed(qint64 id, const QString &message) {
    setDownloadProgress(id, std::nullopt);
    showToast(QStringLiteral("download failed: ") + message, QStringLiteral("err"));
}

void AppStore::removeDownload(qint64 id) {
    const QString key = songKey(id);
    const auto record = m_lib.downloads.constFind(key);
    if (record == m_lib.downloads.cend()) return;
    // The record comes from a file on disk: never follow it out of the downloads folder.
    const QString folder = QDir::cleanPath(QDir(m_dataFolder).filePath(QStringLiteral("downloads")));
    const QString path = QDir::cleanPath(QDir(m_dataFolder).filePath(record->rel));
    if (path.startsWith(folder + QLatin1Char('/'))) QFile::remove(path);
    m_lib.downloads.erase(record);
    Q_EMIT libChanged();
    saveLibrary();
}

std::optional<QUrl> AppStore::localFileURL(const Song &song) const {
    const auto record = m_lib.downloads.constFind(songKey(song.id()));
    if (record == m_lib.downloads.cend()) return std::nullopt;
    const QString path = QDir(m_dataFolder).filePath(record->rel);
    if (!QFileInfo::exists(path)) return std::nullopt;
    return QUrl::fromLocalFile(path);
}

QVariantMap AppStore::downloadProgressMap() const {
    QVariantMap map;
    for (auto it = m_downloadProgress.cbegin(); it != m_downloadProgress.cend(); ++it)
        map.insert(songKey(it.key()), it.value());
    return map;
}
