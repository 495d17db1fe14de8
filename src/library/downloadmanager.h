#pragma once

// Runs song transfers in the background and reports their outcomes on the main thread, as
// signals, to whoever started them (the store). The body streams into a temporary file in the data folder and is renamed into
// "downloads/" only once complete, so that folder never holds a partial file.

#include "platform/net/download.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

// The lower-case extension a song's file is stored under, read from its path; "mp3" when
// the path names none.
QString downloadExtension(const QString &path);

class DownloadManager : public QObject, public net::DownloadDelegate {
    Q_OBJECT
public:
    static constexpr double requestTimeoutSeconds = 60;
    static const QByteArray userAgent;

    explicit DownloadManager(QObject *parent = nullptr);
    ~DownloadManager() override;

    // The folder the transfers land in; copied, so delegate calls never reach into the store.
    void setDataFolder(const QString &folder) { m_dataFolder = folder; }

    // Starts the transfer of url into dataFolder + rel. The store makes sure one song has one
    // transfer at a time.
    void begin(qint64 id, const QUrl &url, const QString &rel);
    // Transfers still running, by song id.
    bool isRunning(qint64 id) const;

    void downloadProgress(net::DownloadTaskId task, qint64 written, qint64 expected) override;
    void downloadFinished(net::DownloadTaskId task, const net::Response &response,
                          const QString &temporaryPath) override;
    void downloadCompleted(net::DownloadTaskId task,
                           const std::optional<net::TransportError> &error) override;

Q_SIGNALS:
    // Each is delivered on the main thread.
    void progressed(qint64 id, double fraction);
    void finished(qint64 id, const QString &rel, qint64 size);
    void failed(qint64 id, const QString &message);

private:
    struct Job {
        QString rel;
        net::DownloadTaskId task = 0;
    };

    net::DownloadClient &session();
    // The job a delegate call is about: the task's description names the song, and the job
    // for that song must be this very task.
    std::optional<QPair<qint64, Job>> jobOf(net::DownloadTaskId task) const;
    void forget(qint64 id);
    void reportFailure(qint64 id, const QString &message);

    QString m_dataFolder;
    std::unique_ptr<net::DownloadClient> m_session;
    mutable QMutex m_lock; // guards m_jobs only
    QHash<qint64, Job> m_jobs;
};
