// The store's operations on the user's library and settings. Each one finishes its change
// and its save before returning, so no screen sees a half-done state.

#include "store/appstore.h"
#include "integrations/discord/discordpresence.h"
#include "integrations/lastfm/lastfmclient.h"
#include "library/secrets.h"
#include "store/whatsnew.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace {
const QString ok = QStringLiteral("ok");
const QString neutral;
} // namespace

void AppStore::toggleLike(qint64 id) {
    const QString key = songKey(id);
    const qsizetype at = m_lib.likes.indexOf(id);
    const bool liked = at < 0;
    if (liked) {
        m_lib.likes.append(id);
        m_lib.likedAt.insert(key, m_clock.now());
    } else {
        m_lib.likes.removeAt(at);
        m_lib.likedAt.remove(key);
    }
    Q_EMIT libChanged();
    saveLibrary();
    if (liked)
        showToast(QStringLiteral("added to liked songs"), ok);
    else
        showToast(QStringLiteral("removed from liked songs"), neutral);
}

void AppStore::recordPlay(const Song &song) {
    m_lib.history.append(HistoryEntry{song.id(), m_clock.now()});
    if (m_lib.history.size() > Library::historyLimit)
        m_lib.history.remove(0, m_lib.history.size() - Library::historyLimit);
    m_lib.playCounts[songKey(song.id())] += 1;
    Q_EMIT libChanged();
    saveLibrary();
}

Playlist AppStore::createPlaylist(const QString &name, const QList<qint64> &songs) {
    Playlist playlist{QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), name, songs,
                      m_clock.now()};
    m_lib.playlists.append(playlist);
    Q_EMIT libChanged();
    saveLibrary();
    return playlist;
}

void AppStore::renamePlaylist(const QString &id, const QString &name) {
    const auto playlist = std::find_if(m_lib.playlists.begin(), m_lib.playlists.end(),
                                       [&](const Playlist &p) { return p.id == id; });
    if (playlist == m_lib.playlists.end()) return;
    if (playlist->name != name) {
        playlist->name = name;
        Q_EMIT libChanged();
    }
    saveLibrary();
}

void AppStore::addToPlaylist(const QString &id, const QList<qint64> &songs) {
    const auto playlist = std::find_if(m_lib.playlists.begin(), m_lib.playlists.end(),
                                       [&](const Playlist &p) { return p.id == id; });
    if (playlist == m_lib.playlists.end()) return;
    int added = 0;
    for (qint64 song : songs) {
        if (playlist->songs.contains(song)) continue;
        playlist->songs.append(song);
        ++added;
    }
    const QString name = playlist->name;
    if (added > 0) Q_EMIT libChanged();
    saveLibrary();
    if (added > 0)
        showToast(QStringLiteral("added to ") + name, ok);
    else
        showToast(QStringLiteral("already in ") + name, neutral);
}

void AppStore::removeFromPlaylist(const QString &id, qint64 songId) {
    const auto playlist = std::find_if(m_lib.playlists.begin(), m_lib.playlists.end(),
                                       [&](const Playlist &p) { return p.id == id; });
    if (playlist == m_lib.playlists.end()) return;
    if (playlist->songs.removeAll(songId) > 0) Q_EMIT libChanged();
    saveLibrary();
}

void AppStore::deletePlaylist(const QString &id) {
    if (m_lib.playlists.removeIf([&](const Playlist &p) { return p.id == id; }) > 0) Q_EMIT libChanged();
    saveLibrary();
}

void AppStore::setOfflineOnly(bool on) {
    if (m_settings.offlineOnly != on) {
        m_settings.offlineOnly = on;
        Q_EMIT settingsChanged();
    }
    // The home screen's selections are drawn from the playable set, which just changed.
    resetPicks();
    saveSettings();
}

void AppStore::resetAppData() {
    setLib(Library{});
    setSettings(Settings{});
    saveLibrary();
    saveSettings();
    // A keyring that does not answer keeps the removals waiting in the fallback file, which
    // reads as empty and hands them over at the next contact; the user hears of it. Where the
    // file could not take them either, nothing will: the user hears that plainly.
    bool keyringCleared = true;
    bool removalsRecorded = true;
    if (m_secrets) {
        for (const char *name : {"discord.token", "lastfm.secret", "lastfm.session"}) {
            const Secrets::Write outcome = m_secrets->write(QString::fromLatin1(name), QString());
            keyringCleared = keyringCleared && outcome == Secrets::Write::Stored;
            removalsRecorded = removalsRecorded && outcome != Secrets::Write::Lost;
        }
    }
    // The home screen's selections were drawn from the old library and mode.
    resetPicks();
    whatsNew().forget();
    clearLyricsState();
    resetIntegrations();
    // Transfers still running are left alone; one that lands later records itself again.
    QDir downloads(QDir(m_dataFolder).filePath(QStringLiteral("downloads")));
    downloads.removeRecursively();
    downloads.mkpath(QStringLiteral("."));
    QFile::remove(savedQueuePath());
    Q_EMIT appDataReset();
    if (keyringCleared)
        showToast(QStringLiteral("app data cleared"), ok);
    else if (!removalsRecorded)
        showToast(QStringLiteral("app data cleared, but the tokens could not be removed: the keyring did not "
                                 "answer and the data folder could not be written"),
                  QStringLiteral("err"));
    else
        showToast(QStringLiteral("app data cleared, but the keyring did not answer: tokens are removed when it does"),
                  QStringLiteral("err"));
}

void AppStore::setSecrets(Secrets *secrets) {
    m_secrets = secrets;
    if (m_secrets) m_secrets->settle();
}

void AppStore::resetIntegrations() {
    if (m_lastfm) {
        m_lastfm->configure(QString(), QString(), true);
        // Listens kept for the account the reset just forgot.
        m_lastfm->forgetWaiting();
    }
    if (m_discord)
        m_discord->configure(QString(), m_settings.discordAppId, true, m_settings.discordUseGateway);
}
