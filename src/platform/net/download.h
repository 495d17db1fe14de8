#pragma once

// Downloading a request into a file. The body goes straight to a temporary file, never
// into memory, and the delegate takes the finished file over.

#include "platform/net/http.h"

#include <QString>
#include <optional>

namespace net {

using DownloadTaskId = quint64;

class DownloadDelegate {
public:
    virtual ~DownloadDelegate() = default;
    // expected is -1 when the server does not announce the size.
    virtual void downloadProgress(DownloadTaskId task, qint64 written, qint64 expected) = 0;
    // The whole body sits at temporaryPath; move it before returning, it is deleted after.
    // Any HTTP status arrives here, with an empty body in response.
    virtual void downloadFinished(DownloadTaskId task, const Response &response,
                                  const QString &temporaryPath) = 0;
    // The last call for a task: after downloadFinished, or instead of it with the error.
    virtual void downloadCompleted(DownloadTaskId task, const std::optional<TransportError> &error) = 0;
};

class DownloadClient {
public:
    virtual ~DownloadClient() = default;
    // The delegate must outlive the tasks it hears about, or be replaced first.
    virtual void setDelegate(DownloadDelegate *delegate) = 0;
    // Starts a task at once; the delegate hears about it only after this returns.
    virtual DownloadTaskId start(const Request &request, const QString &description) = 0;
    // The running task ends with a Cancelled error; an unknown or ended task is ignored.
    virtual void cancel(DownloadTaskId task) = 0;
    // The caller's string of a task that has not completed yet.
    virtual std::optional<QString> description(DownloadTaskId task) const = 0;
};

} // namespace net
