#pragma once

// The application's central state: the catalog and its indexes, the user's library and
// settings, and the transient state screens read (sync progress, toasts, list preferences).
// Lives on the main thread for the whole run.

#include "catalog/detail.h"
#include "catalog/detailloader.h"
#include "catalog/families.h"
#include "catalog/search.h"
#include "catalog/song.h"
#include "catalog/songindex.h"
#include "catalog/vaultapi.h"
#include "library/library.h"
#include "library/listprefs.h"
#include "library/settings.h"
#include "library/userfiles.h"
#include "lyrics/lyricsstore.h"
#include "platform/clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

Q_MOC_INCLUDE("store/whatsnew.h")

class DownloadManager;
class Secrets;
class LastFMClient;
class DiscordPresence;
class WhatsNew;

class AppStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int loadProgress READ loadProgress NOTIFY loadProgressChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)
    Q_PROPERTY(int catalogVersion READ catalogVersion NOTIFY catalogVersionChanged)
    Q_PROPERTY(double fetchedAt READ fetchedAt NOTIFY fetchedAtChanged)
    Q_PROPERTY(int songCount READ songCount NOTIFY songsChanged)
    Q_PROPERTY(bool toastVisible READ toastVisible NOTIFY toastChanged)
    Q_PROPERTY(QString toastText READ toastText NOTIFY toastChanged)
    Q_PROPERTY(QString toastKind READ toastKind NOTIFY toastChanged)
    // Song id (decimal text) to the fraction 0-1 of each download in flight.
    Q_PROPERTY(QVariantMap downloadProgress READ downloadProgressMap NOTIFY downloadProgressChanged)
    Q_PROPERTY(bool lyricsBusy READ lyricsBusy NOTIFY lyricsBusyChanged)
    // { n: rows handled, t: the archive's total, negative when it reported none }
    Q_PROPERTY(QVariantMap lyricsProgress READ lyricsProgressMap NOTIFY lyricsProgressChanged)
    Q_PROPERTY(QString lyricsError READ lyricsErrorText NOTIFY lyricsErrorChanged)
    // { user, bundled, synced, bundledAt }; the two times are left out when unknown
    Q_PROPERTY(QVariantMap lyricsStatus READ lyricsStatusMap NOTIFY lyricsStatusChanged)
    Q_PROPERTY(WhatsNew *whatsNew READ whatsNewObject CONSTANT)

public:
    struct Toast {
        QString text;
        QString kind; // "ok", "err" or "" (neutral)
        friend bool operator==(const Toast &, const Toast &) = default;
    };

    struct LyricsProgress {
        qint64 n = 0; // rows handled so far
        qint64 t = 0; // the archive's total; negative when it reported none
        friend bool operator==(const LyricsProgress &, const LyricsProgress &) = default;
    };

    // Positions into the playable songs, so a 50,000-song catalog is shuffled without a copy.
    struct Picks {
        SongSlice lyr;      // songs with word-timed lyrics
        SongSlice snippets; // short unreleased songs
        SongSlice random;   // everything playable
    };

    static constexpr double toastSeconds = 2.2;
    static constexpr double staleCatalogSeconds = 300;

    // "Aurelin" in the user's data location, created with "details" and "downloads" on first use.
    static QString defaultDataFolder();
    // Creates the folder and its subfolders; failures are left for the first write to meet.
    static void prepareDataFolder(const QString &folder);

    // Reads the library and settings and drops download records whose files are gone.
    // Never touches the network.
    AppStore(VaultAPI &api, Clock &clock, const QString &dataFolder = defaultDataFolder(),
             QObject *parent = nullptr);
    ~AppStore() override;

    const QString &dataFolder() const { return m_dataFolder; }
    VaultAPI &api() const { return m_api; }
    QString catalogPath() const;
    // Where the play queue is kept between runs; the reset removes it.
    QString savedQueuePath() const;

    // Loads the saved catalog and decides whether to sync. Called once, when the first
    // window shows.
    QCoro::Task<> start();
    // One sync at a time: a call while another runs returns at once.
    QCoro::Task<> syncCatalog(bool silent);
    Q_INVOKABLE void requestSync(bool silent) { syncCatalog(silent); }
    void applyCatalog(const QList<Song> &songs, double fetchedAt);

    bool loading() const { return m_loading; }
    int loadProgress() const { return m_loadProgress; }
    QString loadError() const { return m_loadError.value_or(QString()); } // empty: none
    int catalogVersion() const { return m_catalogVersion; }
    double fetchedAt() const { return m_fetchedAt; }
    int songCount() const { return int(m_songs.size()); }

    const QList<Song> &songs() const { return m_songs; }
    const SongIndex &byId() const { return m_byId; }
    const QHash<QString, EraInfo> &eras() const { return m_eras; }
    // The songs that arrived since the user last looked at the home screen.
    WhatsNew &whatsNew() const { return *m_whatsNew; }
    WhatsNew *whatsNewObject() const { return m_whatsNew; }
    // The versions of each song, worked out on the thread pool after each catalog change:
    // empty until familiesChanged reports them for the catalog now held.
    const SongFamilies &families() const { return m_families; }
    // The songs of the song's family in catalog order, the song itself included; empty for a
    // song with no other version, or before the families are ready.
    SongSlice versionsOf(qint64 id) const;
    // The number of the song's family, or -1 for a song with no other version.
    std::int32_t familyOf(qint64 id) const;

    const Library &lib() const { return m_lib; }
    void setLib(const Library &library);
    void saveLibrary();
    const Settings &settings() const { return m_settings; }
    void setSettings(const Settings &settings);
    void saveSettings();
    // The volume is observed on the player, so keeping it notifies nobody here: a turn of the
    // wheel must not refresh the screens that follow the settings. Writes the file when the
    // values differ from those held.
    void keepVolume(double volume, bool muted);

    // The list's state, or a fresh one with the list's default order.
    ListPrefs listPrefs(const QString &key, Sort listDefault = {}) const;
    void setListPrefs(const QString &key, const ListPrefs &prefs);

    const QHash<qint64, double> &downloadProgress() const { return m_downloadProgress; }
    // A fraction 0-1 for a download in flight; nothing removes the entry.
    void setDownloadProgress(qint64 id, std::optional<double> fraction);

    // Everything when online; only downloaded songs in offline-only mode. Catalog order.
    QList<Song> playableSongs() const;
    // The home screen's random selections, drawn once per catalog and mode.
    const Picks &pickLists();
    void resetPicks() { m_picks.reset(); }
    QList<Song> recentSongs() const;
    QList<Song> downloadedSongs() const;
    QList<QPair<Song, qint64>> mostPlayed() const;
    // Most recently liked first; songs never liked last, in their incoming order.
    QList<Song> likedOrder(const QList<Song> &songs) const;
    // Ranked; the result shares the catalog's storage.
    SongSlice search(const QString &text) const;

    std::optional<Toast> toast() const { return m_toast; }
    bool toastVisible() const { return m_toast.has_value(); }
    QString toastText() const { return m_toast ? m_toast->text : QString(); }
    QString toastKind() const { return m_toast ? m_toast->kind : QString(); }
    Q_INVOKABLE void showToast(const QString &text, const QString &kind = {});

    // Library operations: each changes the library or the settings, saves that file before
    // returning and shows its banner, if it has one.
    Q_INVOKABLE void toggleLike(qint64 id);
    void recordPlay(const Song &song);
    Playlist createPlaylist(const QString &name, const QList<qint64> &songs);
    // An unknown playlist id changes, saves and shows nothing.
    Q_INVOKABLE void renamePlaylist(const QString &id, const QString &name);
    void addToPlaylist(const QString &id, const QList<qint64> &songs);
    Q_INVOKABLE void removeFromPlaylist(const QString &id, qint64 songId);
    Q_INVOKABLE void deletePlaylist(const QString &id);
    Q_INVOKABLE void setOfflineOnly(bool on);
    // Empties the library and settings, removes the tokens and every downloaded file. The
    // catalog, the detail files and transfers in flight stay.
    Q_INVOKABLE void resetAppData();
    // Where the user's tokens live; without one the reset has no tokens to remove. Changes the
    // keyring refused earlier are handed to it here.
    void setSecrets(Secrets *secrets);
    Secrets *secrets() const { return m_secrets; }
    // The Last.fm client, handed over once after setSecrets and configured at once from the
    // saved settings.
    void setLastFM(LastFMClient *lastfm);
    LastFMClient *lastfm() const { return m_lastfm; }
    // Hands the keys to the client, then keeps its key, the switch and its user name in the
    // settings file.
    Q_INVOKABLE void saveLastFM(const QString &key, const QString &secret, bool enabled);
    // Keeps the client's user name in the settings file.
    Q_INVOKABLE void syncLastFMUser();
    // The Discord client, handed over once after setSecrets and configured at once from the
    // saved token and settings.
    void setDiscord(DiscordPresence *discord);
    DiscordPresence *discord() const { return m_discord; }
    // Stores the normalised token and the application id's digits (the default id when none
    // are left), saves the settings and reconfigures the client. The gateway opt-in stays as
    // saved.
    Q_INVOKABLE void saveDiscord(const QString &token, const QString &appId, bool enabled);
    // The same, also saving whether the card may go through the gateway with the token
    // (Settings.discordUseGateway); without a token it goes to the desktop app regardless.
    Q_INVOKABLE void saveDiscord(const QString &token, const QString &appId, bool enabled, bool useGateway);

    // Starts a transfer unless the song is downloaded already or in flight; a song without a
    // usable audio address is skipped silently.
    void download(const Song &song);
    // Outcomes, delivered by the download manager on the main thread.
    void downloadFinished(qint64 id, const QString &rel, qint64 size);
    void downloadFailed(qint64 id, const QString &message);
    // Deletes the file and the record; a transfer in flight for the song carries on.
    Q_INVOKABLE void removeDownload(qint64 id);
    // The downloaded file, when its record and the file are both there. Offline-only mode
    // plays no part here.
    std::optional<QUrl> localFileURL(const Song &song) const;
    QVariantMap downloadProgressMap() const;
    DownloadManager &downloader();

    // Track details from memory, the track's file, the archive or, offline, the catalog; lyrics
    // the user holds replace the archive's. Nothing when no source knows the id.
    QCoro::Task<std::optional<Detail>> loadDetail(qint64 id);
    const QHash<qint64, Detail> &detailCache() const { return m_details->detailCache(); }

    // Downloads the lyrics of every track into the data folder; a call while one runs is
    // ignored. Ends with a banner either way.
    QCoro::Task<> refreshLyrics();
    Q_INVOKABLE void requestLyricsRefresh() { refreshLyrics(); }
    const LyricsStore::Folders &lyricsFolders() const { return m_lyricsFolders; }
    bool lyricsBusy() const { return m_lyricsBusy; }
    LyricsProgress lyricsProgress() const { return m_lyricsProgress; }
    const std::optional<QString> &lyricsError() const { return m_lyricsError; }
    const LyricsStore::Status &lyricsStatus() const { return m_lyricsStatus; }
    QVariantMap lyricsProgressMap() const;
    QString lyricsErrorText() const { return m_lyricsError.value_or(QString()); } // empty: none
    QVariantMap lyricsStatusMap() const;
    // The lyrics side of resetting the application data: removes the downloaded lyrics,
    // forgets the details merged with them and reads the status again.
    void clearLyricsState();

Q_SIGNALS:
    void loadingChanged();
    void loadProgressChanged();
    void loadErrorChanged();
    void catalogVersionChanged();
    void fetchedAtChanged();
    void songsChanged();
    void familiesChanged();
    void toastChanged();
    void libChanged();
    void settingsChanged();
    void listPrefsChanged(const QString &key);
    void downloadProgressChanged();
    void lyricsBusyChanged();
    void lyricsProgressChanged();
    void lyricsErrorChanged();
    void lyricsStatusChanged();
    // resetAppData ran: whatever was kept of the user's listening is gone.
    void appDataReset();

private:
    void setLoading(bool loading);
    void setLoadProgress(int progress);
    void setLoadError(const std::optional<QString> &error);
    void setFetchedAt(double fetchedAt);
    void setToast(const std::optional<Toast> &toast);
    void setLyricsBusy(bool busy);
    void setLyricsProgress(LyricsProgress progress);
    void setLyricsError(const std::optional<QString> &error);
    void setLyricsStatus(const LyricsStore::Status &status);
    // A catalog made ready to install: blocked songs dropped, the eras and the id index built.
    // Touches nothing of the store, so a sync runs it on the thread pool.
    struct PreparedCatalog {
        QList<Song> songs;
        SongIndex byId;
        QHash<QString, EraInfo> eras;
    };
    static PreparedCatalog prepareCatalog(const QList<Song> &songs);
    void installCatalog(PreparedCatalog prepared, double fetchedAt);
    void dropVanishedDownloads();
    // Normalises the catalog's search texts on the thread pool, so the first keystroke after a
    // catalog change does not pay for it; a search before they are ready makes its own.
    QCoro::Task<> prepareSearchKeys(QList<Song> songs, int version);
    QCoro::Task<> prepareFamilies(QList<Song> songs, int version);
    // Forgets the Last.fm and Discord accounts once those clients exist; nothing to do before.
    void resetIntegrations();

    VaultAPI &m_api;
    Clock &m_clock;
    QString m_dataFolder;
    LibraryFile m_libraryFile;
    SettingsFile m_settingsFile;

    QList<Song> m_songs;
    SongIndex m_byId;
    mutable std::optional<SearchKeys> m_searchKeys; // of m_songs; built by the first search
    QHash<QString, EraInfo> m_eras;
    SongFamilies m_families; // of m_songs' positions
    double m_fetchedAt = 0;
    bool m_loading = false;
    int m_loadProgress = 0;
    std::optional<QString> m_loadError;
    int m_catalogVersion = 0;
    quint64 m_syncGeneration = 0;

    Library m_lib;
    Settings m_settings;
    QHash<QString, ListPrefs> m_listPrefs;
    QHash<qint64, double> m_downloadProgress;

    std::optional<Toast> m_toast;
    std::unique_ptr<Clock::Timer> m_toastTask;
    std::optional<Picks> m_picks;

    Secrets *m_secrets = nullptr;
    LastFMClient *m_lastfm = nullptr;        // not owned
    DiscordPresence *m_discord = nullptr;    // not owned
    DownloadManager *m_downloader = nullptr; // a child, made on first use

    DetailLoader *m_details = nullptr; // a child
    WhatsNew *m_whatsNew = nullptr;    // a child
    LyricsStore::Folders m_lyricsFolders;
    bool m_lyricsBusy = false;
    LyricsProgress m_lyricsProgress;
    std::optional<QString> m_lyricsError;
    LyricsStore::Status m_lyricsStatus;
};
