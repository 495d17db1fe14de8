/*
 * Streams request bodies into temporary files over one network manager and reports each task to a
 * delegate. A started task gets an id, its arriving bytes are drained to the file, and finishing,
 * failing or cancelling leads to one completion step that removes it. The table of tasks is the
 * state the methods share.
 */
#pragma once

#include "platform/net/download.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

namespace net {

struct DownloadOptions {
    double defaultTimeoutSeconds = 60.0;
    // Where the temporary files go; empty means the system's temporary folder.
    QString temporaryDirectory;
};

class QtDownloadClient : public QObject, public DownloadClient {
    Q_OBJECT
public:
    explicit QtDownloadClient(DownloadOptions options = {}, QObject *parent = nullptr);
    ~QtDownloadClient() override;

    void setDelegate(DownloadDelegate *delegate) override { m_delegate = delegate; }
    DownloadTaskId start(const Request &request, const QString &description) override;
    void cancel(DownloadTaskId task) override;
    std::optional<QString> description(DownloadTaskId task) const override;

    const DownloadOptions &options() const { return m_options; }

private:
    struct Task {
        QString description;
        // Null when the file could not be opened, and again once the request finished or was
        // cancelled.
        QPointer<QNetworkReply> reply;
        std::unique_ptr<QTemporaryFile> file;
        qint64 written = 0;
        bool failedToWrite = false;
    };

    void begin(DownloadTaskId id, const Request &request);
    void drain(Task &task);
    void onProgress(DownloadTaskId id, qint64 total);
    void onFinished(DownloadTaskId id);
    void complete(DownloadTaskId id, const std::optional<TransportError> &error);

    DownloadOptions m_options;
    QNetworkAccessManager *m_manager;
    DownloadDelegate *m_delegate = nullptr;
    DownloadTaskId m_nextId = 1;
    // Shared ownership lets a handler's copy outlive the removal of the entry in complete().
    QHash<DownloadTaskId, std::shared_ptr<Task>> m_tasks;
};

} // namespace net
