#pragma once

// The user files of the data folder. A file found unreadable at load is not used, but it
// is moved aside (kept under "<name>.unreadable-<Unix time>") before the first write could
// replace it, so a fault in reading never costs the user their data.

#include "library/lastlook.h"
#include "library/library.h"
#include "library/settings.h"

#include <QByteArray>
#include <QString>
#include <optional>

class UserFile {
public:
    explicit UserFile(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }
    // The file held bytes at the last read that could not be used, and they are still in place.
    bool foundUnreadable() const { return m_unreadable; }

    // Nothing when the file is missing or cannot be read; an existing file that cannot be
    // read is marked unreadable.
    std::optional<QByteArray> read();
    // For bytes that were read but could not be decoded.
    void markUnreadable() { m_unreadable = true; }

    // Replaces the file whole and atomically, moving an unreadable one aside first. False
    // when anything failed; an unreadable file that could not be moved is never overwritten.
    bool write(const QByteArray &bytes);

private:
    QString m_path;
    bool m_unreadable = false;
};

class LibraryFile {
public:
    explicit LibraryFile(QString path) : m_file(std::move(path)) {}

    const QString &path() const { return m_file.path(); }
    bool foundUnreadable() const { return m_file.foundUnreadable(); }

    // The empty library when the file is missing, unreadable or not a complete library.
    Library load();
    bool save(const Library &library);

private:
    UserFile m_file;
};

class SettingsFile {
public:
    explicit SettingsFile(QString path) : m_file(std::move(path)) {}

    const QString &path() const { return m_file.path(); }
    bool foundUnreadable() const { return m_file.foundUnreadable(); }

    // Defaults for every key the file does not provide; all defaults when it is missing,
    // unreadable or not a JSON object.
    Settings load();
    bool save(const Settings &settings);

private:
    UserFile m_file;
};

class LastLookFile {
public:
    explicit LastLookFile(QString path) : m_file(std::move(path)) {}

    const QString &path() const { return m_file.path(); }
    bool foundUnreadable() const { return m_file.foundUnreadable(); }

    // Nothing when the file is missing, unreadable or not a last look: nothing is new then.
    std::optional<LastLook> load();
    bool save(const LastLook &look);

private:
    UserFile m_file;
};
