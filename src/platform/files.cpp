/*
 * Reads whole files into one buffer and replaces them so that the old content stays until the new
 * is complete. Both writers fill a temporary file and rename it over the target; they differ in
 * whether each file waits for the disk, which syncFolder() can do once for a whole burst.
 */
#include "platform/files.h"

#include "platform/hugepages.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace files {

std::optional<QByteArray> read(const QString &path, qsizetype spare)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Sized from the file, so the buffer is made once and a large one gets huge pages before
    // it is filled; a file that grew meanwhile is read to its end all the same.
    const qsizetype expected = qsizetype(std::max<qint64>(0, std::min<qint64>(file.size(), 1 << 30)));
    QByteArray bytes;
    bytes.reserve(expected + spare);
    memory::preferHugePages(bytes.data(), size_t(expected));
    bytes.resize(expected);
    qsizetype got = 0;
    while (got < expected) {
        const qint64 n = file.read(bytes.data() + got, expected - got);
        if (n <= 0) break;
        got += qsizetype(n);
    }
    // Drops the unfilled tail when the file turned out shorter than its reported size.
    bytes.resize(got);
    // A reported size of 0 proves nothing, as files under /proc show, so those are read to the end
    // as well.
    if (expected == 0 || !file.atEnd()) bytes.append(file.readAll());
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // Appending may have used up the spare room reserved at the start.
    if (bytes.capacity() - bytes.size() < spare)
        bytes.reserve(bytes.size() + spare);
    return bytes;
}

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool replaceQuickly(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    // Placed beside the target, since rename() cannot cross file systems.
    QByteArray temporary = target + QByteArrayLiteral(".XXXXXX");
    // Fills in the X's in place, so temporary holds the real name for the rename or unlink below.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A signal arrived before anything was written; the same piece is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? qsizetype(n) : 0;
    }
    // close() stands first so that the descriptor is released even after a failed write, and its
    // own error counts too.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

void syncFolder(const QString &folder)
{
#ifdef Q_OS_LINUX
    // Flushes just the file system holding the folder; if the folder cannot be opened, the sync()
    // at the end covers them all.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
        return;
    }
#else
    Q_UNUSED(folder);
#endif
    ::sync();
}

std::optional<QString> moveAside(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QString base = path + QStringLiteral(".unreadable-") + QString::number(QDateTime::currentSecsSinceEpoch());
    QString target = base;
    // A second move within the same second gets "-1" after the time, the next "-2", so an earlier
    // copy is not overwritten.
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, target))
        return std::nullopt;
    return target;
}

} // namespace files
