/*
 * Loads and saves the user's files through one wrapper that remembers whether the bytes on disk
 * were unusable. A failed read or a failed decode sets that mark, and the next write moves the old
 * file aside before replacing it, so load and save must go through the same object.
 */
#include "library/userfiles.h"

#include "platform/files.h"

#include <QFileInfo>

std::optional<QByteArray> UserFile::read() {
    m_unreadable = false;
    auto bytes = files::read(m_path);
    // A missing file is the normal first start and stays unmarked; only one that exists yet gives
    // no bytes is marked.
    if (!bytes && QFileInfo::exists(m_path)) m_unreadable = true;
    return bytes;
}

bool UserFile::write(const QByteArray &bytes) {
    if (m_unreadable) {
        // A file that vanished meanwhile needs no keeping.
        if (!files::moveAside(m_path) && QFileInfo::exists(m_path)) return false;
        m_unreadable = false;
    }
    return files::writeAtomically(m_path, bytes);
}

Library LibraryFile::load() {
    const auto bytes = m_file.read();
    if (!bytes) return {};
    auto library = decodeLibrary(*bytes);
    if (!library) {
        m_file.markUnreadable();
        return {};
    }
    return std::move(*library);
}

bool LibraryFile::save(const Library &library) {
    return m_file.write(encodeLibrary(library));
}

Settings SettingsFile::load() {
    const auto bytes = m_file.read();
    if (!bytes) return {};
    auto settings = decodeSettings(*bytes);
    if (!settings) {
        m_file.markUnreadable();
        return {};
    }
    return std::move(*settings);
}

bool SettingsFile::save(const Settings &settings) {
    return m_file.write(encodeSettings(settings));
}

std::optional<LastLook> LastLookFile::load() {
    const auto bytes = m_file.read();
    if (!bytes) return std::nullopt;
    auto look = decodeLastLook(*bytes);
    if (!look) m_file.markUnreadable();
    return look;
}

bool LastLookFile::save(const LastLook &look) {
    return m_file.write(encodeLastLook(look));
}
