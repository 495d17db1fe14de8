/*
 * Runs each download as a task found by id in m_tasks, which the signal handlers look up afresh on
 * every event. Bytes flow from the reply through drain() into the temporary file, and onFinished()
 * decides between handing the file over and reporting an error. Completed, failed and cancelled
 * tasks meet in complete(), which tells the delegate and drops the entry. A task whose reply is
 * null has nothing left to cancel.
 */
#include "platform/net/qtdownloadclient.h"

#include "platform/net/reply.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>

namespace net {

namespace {
TransportError writeError() {
    return {TransportError::Kind::Other, QStringLiteral("cannot write the temporary file")};
}
} // namespace

QtDownloadClient::QtDownloadClient(DownloadOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_manager(new QNetworkAccessManager(this)) {
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

// Disconnecting before the abort keeps finished from calling back into an object that is being
// destroyed. Tasks still running here end without a downloadCompleted call.
QtDownloadClient::~QtDownloadClient() {
    for (const auto &task : std::as_const(m_tasks)) {
        if (task->reply) {
            task->reply->disconnect(this);
            detail::cancelReply(task->reply);
        }
    }
}

DownloadTaskId QtDownloadClient::start(const Request &request, const QString &description) {
    const DownloadTaskId id = m_nextId++;
    auto task = std::make_shared<Task>();
    task->description = description;
    // The entry must exist before begin(), which looks the task up and dereferences it unchecked.
    m_tasks.insert(id, task);
    begin(id, request);
    return id;
}

void QtDownloadClient::begin(DownloadTaskId id, const Request &request) {
    Task &task = *m_tasks.value(id);
    const QString folder =
        m_options.temporaryDirectory.isEmpty() ? QDir::tempPath() : m_options.temporaryDirectory;
    // Where the system allows it the file has no name until it is finished, so a crash
    // leaves nothing behind.
    task.file =
        std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("download-XXXXXX.part")));
    if (!task.file->open()) {
        task.file.reset();
        // Queued, so that the caller has the id from start() before the delegate hears of the
        // failure. With this object as context the call is dropped if the client goes first.
        QMetaObject::invokeMethod(
            this, [this, id] { complete(id, writeError()); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest networkRequest = detail::toQNetworkRequest(request, m_options.defaultTimeoutSeconds);
    // The file is the copy; a cache would only keep a second one.
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply *reply = detail::sendRequest(m_manager, request, networkRequest);
    task.reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, id] {
        // The local shared pointer keeps the task alive through drain(): a failed write aborts the
        // reply, and the finished handler may then remove the entry from m_tasks.
        if (const auto task = m_tasks.value(id)) drain(*task);
    });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, id](qint64, qint64 total) { onProgress(id, total); });
    connect(reply, &QNetworkReply::finished, this, [this, id] { onFinished(id); });
}

void QtDownloadClient::drain(Task &task) {
    if (!task.reply || !task.file || !task.reply->isOpen()) return;
    const QByteArray data = task.reply->readAll();
    if (data.isEmpty() || task.failedToWrite) return;
    if (task.file->write(data) != data.size()) {
        // Set before abort(), which emits finished: onFinished() looks at this flag first. Without
        // it the abort would read back as a time-out, since the reply was not marked as cancelled.
        task.failedToWrite = true;
        task.reply->abort();
        return;
    }
    task.written += data.size();
}

void QtDownloadClient::onProgress(DownloadTaskId id, qint64 total) {
    const auto task = m_tasks.value(id);
    if (!task || !task->reply || task->failedToWrite) return;
    // Status lines of redirects and the like carry no body worth reporting.
    drain(*task);
    if (task->written == 0 && total <= 0) return;
    // The last report gives the received size as the total even when none was announced.
    const bool announced = total >= 0 && task->reply->hasRawHeader("Content-Length");
    // A reply without Content-Length that ends after 5000 bytes may report 5000 as its total, yet
    // the delegate still gets -1.
    if (m_delegate) m_delegate->downloadProgress(id, task->written, announced ? total : -1);
}

void QtDownloadClient::onFinished(DownloadTaskId id) {
    const auto task = m_tasks.value(id);
    if (!task || !task->reply) return;
    QNetworkReply *reply = task->reply;
    reply->disconnect(this);
    reply->deleteLater();
    // Fetches what arrived since the last readyRead. It has to run before the pointer is cleared,
    // because drain() does nothing without a reply.
    drain(*task);
    // From here a cancel() made by the delegate is ignored. The local pointer stays usable, as
    // deleteLater() waits for the event loop.
    task->reply = nullptr;
    if (task->failedToWrite) {
        complete(id, writeError());
        return;
    }
    if (auto failure = detail::transportErrorOf(reply)) {
        complete(id, failure);
        return;
    }
    // Writes are buffered, so a full disk may show up only at this point.
    if (!task->file->flush()) {
        complete(id, writeError());
        return;
    }
    task->file->close();
    // Asking for fileName() gives a still unnamed file its name, so it is left until the download
    // has succeeded.
    if (m_delegate) m_delegate->downloadFinished(id, detail::responseOf(reply), task->file->fileName());
    complete(id, std::nullopt);
}

void QtDownloadClient::cancel(DownloadTaskId id) {
    const auto task = m_tasks.value(id);
    if (!task || !task->reply) return;
    // Without this the abort would run onFinished() and the task would be completed twice.
    // Clearing the reply below makes a second cancel() do nothing.
    task->reply->disconnect(this);
    detail::cancelReply(task->reply);
    task->reply->deleteLater();
    task->reply = nullptr;
    task->file.reset();
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            complete(id, TransportError{TransportError::Kind::Cancelled, QStringLiteral("cancelled")});
        },
        Qt::QueuedConnection);
}

std::optional<QString> QtDownloadClient::description(DownloadTaskId id) const {
    if (const auto task = m_tasks.value(id)) return task->description;
    return std::nullopt;
}

void QtDownloadClient::complete(DownloadTaskId id, const std::optional<TransportError> &error) {
    // Whatever the delegate left of the temporary file goes before it hears the end.
    if (const auto task = m_tasks.value(id)) task->file.reset();
    if (m_delegate) m_delegate->downloadCompleted(id, error);
    // Removed after the delegate's call, so description() still answers inside downloadCompleted.
    m_tasks.remove(id);
}

} // namespace net
