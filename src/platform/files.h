#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace files {

// Whole-file read; nothing when the file is missing or unreadable. The bytes come with spare
// room for at least that many more past their end, for readers that look past it.
std::optional<QByteArray> read(const QString &path, qsizetype spare = 0);

// Writes the whole file through a temporary file and a rename, so readers never see half
// of it. Creates missing parent folders. Returns false on any failure.
bool writeAtomically(const QString &path, const QByteArray &bytes);

// Like writeAtomically, replacing the file in one step, but without waiting for the disk and
// without creating folders: for many small files that could be fetched again, written in a
// burst and flushed together by syncFolder afterwards.
bool replaceQuickly(const QString &path, const QByteArray &bytes);

// Waits until everything written to the file system that holds folder is on the disk.
void syncFolder(const QString &folder);

// Moves an unreadable user file out of the way so the next write cannot destroy it.
// The file keeps its bytes under path + ".unreadable-" + Unix time. Returns the new path.
std::optional<QString> moveAside(const QString &path);

} // namespace files
