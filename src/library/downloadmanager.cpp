/*
 * Hands song transfers to a download client and turns its delegate calls into queued signals.
 * begin() records a job under the song's id; later calls find their way from task back to song
 * through jobOf(), and a call that matches no job is dropped. When a transfer ends, its file is
 * moved into place or an error message is made, the job is forgotten, and only then is the outcome
 * queued.
 */
#include "library/downloadmanager.h"

#include "catalog/vaultapi.h"
#include "platform/net/qtdownloadclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>

// The dot and its 2 to 5 letters or digits must stand right before a "?" or the end of the path.
// In "a.v2.FLAC?x=1" the ".v2" is therefore passed over and the result is "flac", while
// "song.backup" has too long a suffix and gives "mp3".
QString downloadExtension(const QString &path) {
    static const QRegularExpression pattern(QStringLiteral("\\.([a-z0-9]{2,5})(\\?|$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch()) return QStringLiteral("mp3");
    return match.captured(1).toLower();
}

const QByteArray DownloadManager::userAgent = QByteArrayLiteral("Aurelin/1.0 (ios)");

DownloadManager::DownloadManager(QObject *parent) : QObject(parent) {}

DownloadManager::~DownloadManager() {
    // The session goes first: it must not call back into a half-destroyed delegate.
    m_session.reset();
}

// Made on first use. The temporary folder is taken from m_dataFolder at that moment, so
// setDataFolder() has to come before the first begin().
net::DownloadClient &DownloadManager::session() {
    if (!m_session) {
        net::DownloadOptions options;
        options.defaultTimeoutSeconds = requestTimeoutSeconds;
        // Beside "downloads/", on the same volume, so the final move is a rename.
        options.temporaryDirectory = m_dataFolder;
        auto client = std::make_unique<net::QtDownloadClient>(options);
        client->setDelegate(this);
        m_session = std::move(client);
    }
    return *m_session;
}

void DownloadManager::begin(qint64 id, const QUrl &url, const QString &rel) {
    net::Request request;
    request.url = url;
    request.timeoutSeconds = requestTimeoutSeconds;
    request.header("User-Agent", userAgent);
    const net::DownloadTaskId task = session().start(request, QString::number(id));
    // The client reports nothing before start() returns, so the job is in place in time.
    QMutexLocker locker(&m_lock);
    m_jobs.insert(id, Job{rel, task});
}

bool DownloadManager::isRunning(qint64 id) const {
    QMutexLocker locker(&m_lock);
    return m_jobs.contains(id);
}

// Comparing the task as well as the song keeps stale calls out: if song 42 was begun again as task
// 9, a late call about task 7 finds a job whose task is 9 and gets nothing.
std::optional<QPair<qint64, DownloadManager::Job>> DownloadManager::jobOf(net::DownloadTaskId task) const {
    if (!m_session) return std::nullopt;
    const auto description = m_session->description(task);
    if (!description) return std::nullopt;
    bool ok = false;
    const qint64 id = description->toLongLong(&ok);
    if (!ok) return std::nullopt;
    QMutexLocker locker(&m_lock);
    const auto it = m_jobs.constFind(id);
    if (it == m_jobs.cend() || it->task != task) return std::nullopt;
    return QPair<qint64, Job>{id, *it};
}

void DownloadManager::forget(qint64 id) {
    QMutexLocker locker(&m_lock);
    m_jobs.remove(id);
}

void DownloadManager::downloadProgress(net::DownloadTaskId task, qint64 written, qint64 expected) {
    const auto job = jobOf(task);
    if (!job) return;
    const qint64 id = job->first;
    // A length that is zero or negative gives 0 instead of a meaningless division; 3 of 4 bytes
    // gives 0.75.
    const double fraction = expected < 1 ? 0.0 : std::clamp(double(written) / double(expected), 0.0, 1.0);
    QMetaObject::invokeMethod(
        this,
        [this, id, fraction] { Q_EMIT progressed(id, fraction); },
        Qt::QueuedConnection);
}

void DownloadManager::downloadFinished(net::DownloadTaskId task, const net::Response &response,
                                       const QString &temporaryPath) {
    const auto job = jobOf(task);
    if (!job) return;
    const qint64 id = job->first;
    const QString rel = job->second.rel;
    const QString dest = QDir(m_dataFolder).filePath(rel);

    std::optional<QString> message;
    qint64 size = 0;
    if (response.http && response.status > 399) {
        message = VaultAPI::HTTPError{response.status}.description();
    } else {
        // QFile::rename() does not overwrite, so an older copy has to go before the move.
        QFile::remove(dest);
        QDir().mkpath(QFileInfo(dest).path());
        QFile file(temporaryPath);
        if (file.rename(dest)) {
            size = QFileInfo(dest).size();
        } else {
            QString why = file.errorString();
            if (!why.isEmpty()) why[0] = why.at(0).toLower();
            message = why.isEmpty() ? QStringLiteral("cannot move the file into place") : why;
        }
    }
    // Forgotten before the outcome is queued, so a listener that begins the same song again does
    // not lose its new job here. A later downloadCompleted() with an error also finds no job and
    // reports no second outcome.
    forget(id);
    if (message) {
        reportFailure(id, *message);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, id, rel, size] { Q_EMIT finished(id, rel, size); },
        Qt::QueuedConnection);
}

void DownloadManager::downloadCompleted(net::DownloadTaskId task,
                                        const std::optional<net::TransportError> &error) {
    // A successful transfer was settled when it finished.
    if (!error) return;
    const auto job = jobOf(task);
    if (!job) return;
    forget(job->first);
    reportFailure(job->first, error->description);
}

void DownloadManager::reportFailure(qint64 id, const QString &message) {
    QMetaObject::invokeMethod(
        this,
        [this, id, message] { Q_EMIT failed(id, message); },
        Qt::QueuedConnection);
}
