#include "store/appstore.h"

#include "catalog/catalogcache.h"
#include "catalog/search.h"
#include "catalog/texts.h"
#include "catalog/vaultprofile.h"
#include "integrations/discord/discordpresence.h"
#include "integrations/lastfm/lastfmclient.h"
#include "library/secrets.h"
#include "lyrics/lyricssearch.h"
#include "store/lyricssearchof.h"
#include "store/whatsnew.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <QtConcurrent/qtconcurrenttask.h>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Queue priorities for the shared thread pool: the start-up read is waited on by the user,
// the cache write is not.
constexpr int userInitiated = 1;
constexpr int utility = -1;

void shuffle(QList<qsizetype> &positions) {
    // Seeded once from the system's source, which costs a hardware draw per call: tens of
    // milliseconds over a whole catalog, on the main thread, before the home can show.
    QRandomGenerator random(QRandomGenerator::system()->generate());
    for (qsizetype i = positions.size() - 1; i > 0; --i)
        positions.swapItemsAt(i, qsizetype(random.bounded(quint64(i) + 1)));
}

std::optional<qint64> decimalKey(const QString &key) {
    bool ok = false;
    const qint64 id = key.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return id;
}

// The loader keeps a plain callable; the coroutine takes its arguments by value so nothing it
// needs lives in a lambda's captures. Details are stamped with the store's clock so freshness
// is judged on one time line.
QCoro::Task<DetailLoader::Fetched> fetchDetailFrom(VaultAPI *api, Clock *clock, qint64 id) {
    auto fetching = api->fetchDetail(id);
    auto result = co_await fetching;
    if (!result) co_return result.error().description;
    Detail detail = std::move(result.value());
    detail.fetchedAt = clock->now();
    co_return detail;
}

} // namespace

QString AppStore::defaultDataFolder() {
    static const QString folder = [] {
        QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                       QStringLiteral("/Aurelin");
        prepareDataFolder(path);
        return path;
    }();
    return folder;
}

void AppStore::prepareDataFolder(const QString &folder) {
    QDir dir;
    dir.mkpath(folder + QStringLiteral("/details"));
    dir.mkpath(folder + QStringLiteral("/downloads"));
}

AppStore::AppStore(VaultAPI &api, Clock &clock, const QString &dataFolder, QObject *parent)
    : QObject(parent), m_api(api), m_clock(clock), m_dataFolder(dataFolder),
      m_libraryFile(dataFolder + QStringLiteral("/library.json")),
      m_settingsFile(dataFolder + QStringLiteral("/settings.json")),
      m_lyricsFolders(LyricsStore::Folders::of(dataFolder, VaultProfile::active())) {
    prepareDataFolder(m_dataFolder);
    m_lyricsStatus = LyricsStore::readStatus(m_lyricsFolders);
    m_api.setKnownLyricIds([folders = m_lyricsFolders] { return LyricsStore::knownIds(folders); });
    m_details = new DetailLoader(
        [api = &m_api, clock = &m_clock](qint64 id) { return fetchDetailFrom(api, clock, id); }, m_dataFolder,
        [clock = &m_clock] { return clock->now(); },
        [this](qint64 id) -> std::optional<Song> {
            const Song *song = m_byId.find(id);
            if (!song) return std::nullopt;
            return *song;
        },
        this);
    m_details->setSavedLyrics(
        [folders = m_lyricsFolders](qint64 id) { return LyricsStore::lookup(folders, id); });
    // Searching inside the lyrics follows the stored files: a refresh (even a failed one may
    // have written some) and a reset change them.
    auto *lyricsSearch = new LyricsSearch(m_lyricsFolders, m_dataFolder + QStringLiteral("/lyricsindex.bin"), this);
    connect(this, &AppStore::lyricsBusyChanged, lyricsSearch, [this, lyricsSearch] {
        if (!m_lyricsBusy) lyricsSearch->rebuild();
    });
    connect(this, &AppStore::appDataReset, lyricsSearch, &LyricsSearch::rebuild);
    // The download manager and the Last.fm and Discord clients are created here, before the
    // files are read, once they exist.
    m_lib = m_libraryFile.load();
    m_settings = m_settingsFile.load();
    m_whatsNew = new WhatsNew(*this, m_clock, m_dataFolder + QStringLiteral("/lastlook.json"), this);
    // Here the download manager gets its weak reference to the store, and the two integration
    // clients are configured from the settings and the secret store.
    dropVanishedDownloads();
}

AppStore::~AppStore() = default;

LyricsSearch *lyricsSearchOf(const AppStore &store) {
    return store.findChild<LyricsSearch *>(QString(), Qt::FindDirectChildrenOnly);
}

QString AppStore::catalogPath() const {
    return m_dataFolder + QStringLiteral("/catalog.json");
}

QString AppStore::savedQueuePath() const {
    return m_dataFolder + QStringLiteral("/queue.json");
}

void AppStore::dropVanishedDownloads() {
    const QDir folder(m_dataFolder);
    bool removed = false;
    for (auto it = m_lib.downloads.begin(); it != m_lib.downloads.end();) {
        if (QFileInfo::exists(folder.filePath(it->rel))) {
            ++it;
        } else {
            it = m_lib.downloads.erase(it);
            removed = true;
        }
    }
    if (removed) saveLibrary();
}

QCoro::Task<> AppStore::start() {
    QPointer<AppStore> self(this);
    lyricsSearchOf(*this)->load();
    const QString path = catalogPath();
    const int versionAtStart = m_catalogVersion;
    // Awaited objects are kept in named variables: temporaries inside a co_await expression
    // are not reliably handled by the compiler.
    struct Loaded {
        PreparedCatalog catalog;
        double fetched = 0;
    };
    auto reading = QtConcurrent::task([path]() -> std::optional<Loaded> {
                       auto cache = readCatalogCache(path);
                       if (!cache) return std::nullopt;
                       return Loaded{prepareCatalog(cache->songs), cache->fetched};
                   })
                       .withPriority(userInitiated)
                       .spawn();
    auto loaded = co_await reading;
    if (!self) co_return;
    // A sync that finished while the file was read has installed a newer catalog: the saved
    // one must not be laid over it.
    if (loaded && m_catalogVersion != versionAtStart && m_fetchedAt >= loaded->fetched) co_return;
    if (loaded) {
        installCatalog(std::move(loaded->catalog), loaded->fetched);
        if (m_clock.now() - loaded->fetched <= staleCatalogSeconds) co_return;
    }
    auto syncing = syncCatalog(loaded.has_value());
    co_await syncing;
}

QCoro::Task<> AppStore::syncCatalog(bool silent) {
    if (m_loading) co_return;
    QPointer<AppStore> self(this);
    const quint64 generation = ++m_syncGeneration;
    setLoading(true);
    setLoadError(std::nullopt);
    setLoadProgress(0);

    VaultAPI::Progress progress = [self, generation](qint64 rows) {
        // Progress may arrive on the fetching task; the value is applied on the main thread,
        // and only while this sync is still the current one.
        if (!self) return;
        QMetaObject::invokeMethod(
            self,
            [self, generation, rows] {
                if (self && self->m_syncGeneration == generation)
                    self->setLoadProgress(int(std::min<qint64>(rows, INT_MAX)));
            },
            Qt::QueuedConnection);
    };
    auto fetching = m_api.fetchAll(std::move(progress));
    auto result = co_await fetching;
    if (!self) co_return;

    if (result) {
        const double now = m_clock.now();
        // Filtering and indexing fifty thousand songs would hold the screens still for tens
        // of milliseconds; only the install runs here.
        auto preparing = QtConcurrent::task([songs = std::move(result.value())] { return prepareCatalog(songs); })
                             .withPriority(userInitiated)
                             .spawn();
        PreparedCatalog prepared = co_await preparing;
        if (!self) co_return;
        installCatalog(std::move(prepared), now);
        const QString path = catalogPath();
        // Fire and forget: a failed write leaves the catalog in memory authoritative.
        QtConcurrent::task([path, cache = CatalogCache{now, m_songs}] { writeCatalogCache(path, cache); })
            .withPriority(utility)
            .spawn(QtConcurrent::FutureResult::Ignore);
        if (!silent) showToast(QStringLiteral("synced with the vault"), QStringLiteral("ok"));
    } else {
        setLoadError(result.error().description);
        if (!silent || m_songs.isEmpty())
            showToast(m_songs.isEmpty() ? QStringLiteral("could not reach the vault")
                                        : QStringLiteral("offline, showing the saved catalog"),
                      QStringLiteral("err"));
    }
    setLoading(false);
}

void AppStore::applyCatalog(const QList<Song> &songs, double fetchedAt) {
    installCatalog(prepareCatalog(songs), fetchedAt);
}

AppStore::PreparedCatalog AppStore::prepareCatalog(const QList<Song> &songs) {
    // The usual catalog has nothing blocked and is then taken over without copying a song.
    QList<Song> kept = songs;
    if (std::any_of(songs.cbegin(), songs.cend(), [](const Song &song) { return isBlocked(song); })) {
        kept.clear();
        for (const Song &song : songs)
            if (!isBlocked(song)) kept.append(song);
    }

    // Era keys and texts are repeated texts: gathered by their pool numbers, which equal texts share.
    struct EraBuild {
        int count = 0;
        QList<qsizetype> positions;
        QSet<quint32> raw;
        QString key;
    };
    QHash<quint32, EraBuild> building;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const Song &song = kept.at(i);
        const quint32 key = song.sharedNumber(Song::EraKey);
        if (key == 0) continue;
        EraBuild &entry = building[key];
        if (entry.count == 0) entry.key = song.eraKey();
        entry.count += 1;
        entry.positions.append(i);
        if (const quint32 era = song.sharedNumber(Song::Era); era != 0) entry.raw.insert(era);
    }
    QHash<QString, EraInfo> eras;
    eras.reserve(building.size());
    // Sorted beside their play counts: reaching into a song of 120 bytes for every comparison
    // missed the cache at nearly every step.
    std::vector<std::pair<qint64, qsizetype>> byPlays;
    for (auto it = building.begin(); it != building.end(); ++it) {
        byPlays.clear();
        byPlays.reserve(size_t(it->positions.size()));
        for (const qsizetype position : std::as_const(it->positions))
            byPlays.emplace_back(kept.at(position).plays(), position);
        // Highest first, ties in catalog order.
        std::sort(byPlays.begin(), byPlays.end(), [](const auto &a, const auto &b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        for (qsizetype i = 0; i < it->positions.size(); ++i)
            it->positions[i] = byPlays[size_t(i)].second;
        QSet<QString> raw;
        raw.reserve(it->raw.size());
        for (const quint32 era : std::as_const(it->raw))
            raw.insert(Song::sharedText(era));
        eras.insert(it->key,
                    EraInfo{it->key, it->count, SongSlice(kept, std::move(it->positions)), std::move(raw)});
    }
    SongIndex byId(kept);
    return PreparedCatalog{std::move(kept), std::move(byId), std::move(eras)};
}

void AppStore::installCatalog(PreparedCatalog prepared, double fetchedAt) {
    // Membership and order are what list observers follow; changed fields of the same songs
    // reach the screens through catalogVersion, which every apply moves on.
    const QList<Song> &kept = prepared.songs;
    const bool songsDiffer = kept.size() != m_songs.size() ||
                             !std::equal(kept.cbegin(), kept.cend(), m_songs.cbegin(),
                                         [](const Song &a, const Song &b) { return a.id() == b.id(); });
    // The catalog replaced may hold the last references to tens of thousands of songs and their
    // search texts: letting go of them here would hold the screens still for as long.
    QtConcurrent::task([songs = std::exchange(m_songs, std::move(prepared.songs)),
                        byId = std::exchange(m_byId, std::move(prepared.byId)),
                        keys = std::exchange(m_searchKeys, std::nullopt),
                        eras = std::exchange(m_eras, std::move(prepared.eras)),
                        families = std::exchange(m_families, SongFamilies())] {})
        .withPriority(utility)
        .spawn(QtConcurrent::FutureResult::Ignore);
    setFetchedAt(fetchedAt);
    m_picks.reset();
    ++m_catalogVersion;
    prepareSearchKeys(m_songs, m_catalogVersion);
    // Before the screens hear of the catalog, so the home draws its new songs with the rest.
    m_whatsNew->catalogChanged();
    prepareFamilies(m_songs, m_catalogVersion);
    if (songsDiffer) Q_EMIT songsChanged();
    Q_EMIT catalogVersionChanged();
    Q_EMIT familiesChanged();
}

QCoro::Task<> AppStore::prepareSearchKeys(QList<Song> songs, int version) {
    QPointer<AppStore> self(this);
    // Handed over by pointer: the keys are megabytes of text, and a future's result comes out as
    // a copy, made on the main thread.
    auto building =
        QtConcurrent::task([songs] { return std::make_shared<SearchKeys>(SearchKeys::of(songs)); }).spawn();
    const std::shared_ptr<SearchKeys> keys = co_await building;
    // A newer catalog, or a search that could not wait, got there first.
    if (!self || m_catalogVersion != version || m_searchKeys) co_return;
    m_searchKeys = std::move(*keys);
}

QCoro::Task<> AppStore::prepareFamilies(QList<Song> songs, int version) {
    QPointer<AppStore> self(this);
    auto grouping =
        QtConcurrent::task([songs] { return std::make_shared<SongFamilies>(SongFamilies::of(songs)); })
            .withPriority(utility)
            .spawn();
    const std::shared_ptr<SongFamilies> families = co_await grouping;
    if (!self || m_catalogVersion != version) co_return;
    m_families = std::move(*families);
    Q_EMIT familiesChanged();
}

std::int32_t AppStore::familyOf(qint64 id) const {
    const auto position = m_byId.positionOf(id);
    return position ? m_families.familyAt(*position) : -1;
}

SongSlice AppStore::versionsOf(qint64 id) const {
    const auto position = m_byId.positionOf(id);
    if (!position) return {};
    const auto versions = m_families.versionsAt(*position);
    return SongSlice(m_songs, QList<qsizetype>(versions.begin(), versions.end()));
}

void AppStore::setLib(const Library &library) {
    if (m_lib == library) return;
    m_lib = library;
    Q_EMIT libChanged();
}

void AppStore::saveLibrary() {
    m_libraryFile.save(m_lib);
}

void AppStore::setSettings(const Settings &settings) {
    if (m_settings == settings) return;
    m_settings = settings;
    Q_EMIT settingsChanged();
}

void AppStore::saveSettings() {
    m_settingsFile.save(m_settings);
}

void AppStore::keepVolume(double volume, bool muted) {
    if (m_settings.volume == volume && m_settings.muted == muted) return;
    m_settings.volume = volume;
    m_settings.muted = muted;
    saveSettings();
}

ListPrefs AppStore::listPrefs(const QString &key, Sort listDefault) const {
    const auto it = m_listPrefs.constFind(key);
    return it != m_listPrefs.cend() ? *it : ListPrefs::fresh(listDefault);
}

void AppStore::setListPrefs(const QString &key, const ListPrefs &prefs) {
    const auto it = m_listPrefs.constFind(key);
    if (it != m_listPrefs.cend() && *it == prefs) return;
    m_listPrefs.insert(key, prefs);
    Q_EMIT listPrefsChanged(key);
}

void AppStore::setDownloadProgress(qint64 id, std::optional<double> fraction) {
    const auto it = m_downloadProgress.constFind(id);
    if (!fraction) {
        if (it == m_downloadProgress.cend()) return;
        m_downloadProgress.remove(id);
    } else {
        if (it != m_downloadProgress.cend() && *it == *fraction) return;
        m_downloadProgress.insert(id, *fraction);
    }
    Q_EMIT downloadProgressChanged();
}

QList<Song> AppStore::playableSongs() const {
    if (!m_settings.offlineOnly) return m_songs;
    QList<Song> result;
    for (const Song &song : m_songs)
        if (m_lib.downloads.contains(songKey(song.id()))) result.append(song);
    return result;
}

const AppStore::Picks &AppStore::pickLists() {
    if (!m_picks) {
        const QList<Song> playable = playableSongs();
        QList<qsizetype> lyr, snippets, random(playable.size());
        for (qsizetype i = 0; i < playable.size(); ++i) {
            const Song &song = playable.at(i);
            if (song.lyr() && song.wt()) lyr.append(i);
            if (song.cat() == QLatin1String("unreleased") && song.dur() > 0 && song.dur() < 75)
                snippets.append(i);
            random[i] = i;
        }
        shuffle(lyr);
        shuffle(snippets);
        shuffle(random);
        m_picks = Picks{SongSlice(playable, std::move(lyr)), SongSlice(playable, std::move(snippets)),
                        SongSlice(playable, std::move(random))};
    }
    return *m_picks;
}

QList<Song> AppStore::recentSongs() const {
    QList<Song> result;
    QSet<qint64> met;
    for (auto it = m_lib.history.crbegin(); it != m_lib.history.crend(); ++it) {
        const Song *song = m_byId.find(it->id);
        if (!song || met.contains(it->id)) continue;
        met.insert(it->id);
        result.append(*song);
    }
    return result;
}

QList<Song> AppStore::downloadedSongs() const {
    QList<QPair<double, Song>> found;
    for (auto it = m_lib.downloads.cbegin(); it != m_lib.downloads.cend(); ++it)
        if (const auto id = decimalKey(it.key()))
            if (const Song *song = m_byId.find(*id)) found.append({it->at, *song});
    // The map has no order of its own; the id settles ties so the list does not flicker.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second.id() < b.second.id();
    });
    QList<Song> result;
    result.reserve(found.size());
    for (const auto &entry : found)
        result.append(entry.second);
    return result;
}

QList<QPair<Song, qint64>> AppStore::mostPlayed() const {
    QList<QPair<Song, qint64>> result;
    for (auto it = m_lib.playCounts.cbegin(); it != m_lib.playCounts.cend(); ++it)
        if (const auto id = decimalKey(it.key()))
            if (const Song *song = m_byId.find(*id)) result.append({*song, it.value()});
    std::sort(result.begin(), result.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first.id() < b.first.id();
    });
    return result;
}

QList<Song> AppStore::likedOrder(const QList<Song> &songs) const {
    QList<Song> result = songs;
    std::stable_sort(result.begin(), result.end(), [this](const Song &a, const Song &b) {
        return m_lib.likedAt.value(songKey(a.id()), 0) > m_lib.likedAt.value(songKey(b.id()), 0);
    });
    return result;
}

SongSlice AppStore::search(const QString &text) const {
    if (m_settings.offlineOnly) return rankSearch(playableSongs(), text);
    // Typing searches the whole catalog once per keystroke; the era, producer and artist keys
    // are normalised on the first search after each catalog change and kept.
    if (!m_searchKeys) m_searchKeys = SearchKeys::of(m_songs);
    return rankSearch(m_songs, text, &*m_searchKeys);
}

void AppStore::showToast(const QString &text, const QString &kind) {
    setToast(Toast{text, kind});
    // Replacing the handle cancels the previous banner's timer.
    m_toastTask = m_clock.singleShot(toastSeconds, [this] { setToast(std::nullopt); });
}

QCoro::Task<std::optional<Detail>> AppStore::loadDetail(qint64 id) {
    auto loading = m_details->loadDetail(id);
    co_return co_await loading;
}

QCoro::Task<> AppStore::refreshLyrics() {
    if (m_lyricsBusy) co_return;
    QPointer<AppStore> self(this);
    setLyricsBusy(true);
    setLyricsError(std::nullopt);
    setLyricsProgress({0, 0});

    LyricsStore::Progress progress = [self](qint64 n, qint64 t) {
        if (self) self->setLyricsProgress({n, t});
    };
    auto syncing = LyricsStore::sync(m_api, m_lyricsFolders, std::move(progress), m_clock);
    const LyricsStore::SyncResult result = co_await syncing;
    if (!self) co_return;

    if (result.ok()) {
        // Details held in memory were merged with the old files.
        m_details->clearCache();
        showToast(QStringLiteral("lyrics refreshed for ") +
                      QLocale(QLocale::English, QLocale::UnitedStates).toString(result.written) +
                      QStringLiteral(" songs"),
                  QStringLiteral("ok"));
    } else {
        const QString message = result.error->toLower();
        setLyricsError(message);
        showToast(QStringLiteral("lyrics refresh failed: ") + message, QStringLiteral("err"));
    }
    // Listing a folder of tens of thousands of files would hold the screens still.
    auto counting = QtConcurrent::run(&LyricsStore::readStatus, m_lyricsFolders);
    const LyricsStore::Status status = co_await counting;
    if (!self) co_return;
    setLyricsStatus(status);
    setLyricsBusy(false);
}

QVariantMap AppStore::lyricsProgressMap() const {
    return {{QStringLiteral("n"), m_lyricsProgress.n}, {QStringLiteral("t"), m_lyricsProgress.t}};
}

QVariantMap AppStore::lyricsStatusMap() const {
    QVariantMap map{{QStringLiteral("user"), m_lyricsStatus.user},
                    {QStringLiteral("bundled"), m_lyricsStatus.bundled}};
    if (m_lyricsStatus.synced) map.insert(QStringLiteral("synced"), *m_lyricsStatus.synced);
    if (m_lyricsStatus.bundledAt) map.insert(QStringLiteral("bundledAt"), *m_lyricsStatus.bundledAt);
    return map;
}

void AppStore::clearLyricsState() {
    LyricsStore::clear(m_lyricsFolders);
    m_details->clearCache();
    setLyricsStatus(LyricsStore::readStatus(m_lyricsFolders));
}

void AppStore::setLyricsBusy(bool busy) {
    if (m_lyricsBusy == busy) return;
    m_lyricsBusy = busy;
    Q_EMIT lyricsBusyChanged();
}

void AppStore::setLyricsProgress(LyricsProgress progress) {
    if (m_lyricsProgress == progress) return;
    m_lyricsProgress = progress;
    Q_EMIT lyricsProgressChanged();
}

void AppStore::setLyricsError(const std::optional<QString> &error) {
    if (m_lyricsError == error) return;
    m_lyricsError = error;
    Q_EMIT lyricsErrorChanged();
}

void AppStore::setLyricsStatus(const LyricsStore::Status &status) {
    if (m_lyricsStatus == status) return;
    m_lyricsStatus = status;
    Q_EMIT lyricsStatusChanged();
}

void AppStore::setLoading(bool loading) {
    if (m_loading == loading) return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void AppStore::setLoadProgress(int progress) {
    if (m_loadProgress == progress) return;
    m_loadProgress = progress;
    Q_EMIT loadProgressChanged();
}

void AppStore::setLoadError(const std::optional<QString> &error) {
    if (m_loadError == error) return;
    m_loadError = error;
    Q_EMIT loadErrorChanged();
}

void AppStore::setFetchedAt(double fetchedAt) {
    if (m_fetchedAt == fetchedAt) return;
    m_fetchedAt = fetchedAt;
    Q_EMIT fetchedAtChanged();
}

void AppStore::setToast(const std::optional<Toast> &toast) {
    if (m_toast == toast) return;
    m_toast = toast;
    Q_EMIT toastChanged();
}

// Discord presence settings

void AppStore::setDiscord(DiscordPresence *discord) {
    m_discord = discord;
    if (!m_discord) return;
    const QString token = m_secrets ? m_secrets->readSecret(QStringLiteral("discord.token")) : QString();
    m_discord->configure(token, m_settings.discordAppId, m_settings.discordEnabled,
                         m_settings.discordUseGateway);
}

void AppStore::saveDiscord(const QString &token, const QString &appId, bool enabled) {
    saveDiscord(token, appId, enabled, m_settings.discordUseGateway);
}

void AppStore::saveDiscord(const QString &token, const QString &appId, bool enabled, bool useGateway) {
    const QString bareToken = discord::normaliseToken(token);
    QString digits;
    for (QChar c : appId)
        if (c >= u'0' && c <= u'9') digits.append(c);
    if (m_secrets) m_secrets->writeSecret(QStringLiteral("discord.token"), bareToken);
    Settings next = m_settings;
    next.discordAppId = digits.isEmpty() ? Settings::defaultDiscordAppId() : digits;
    next.discordEnabled = enabled;
    next.discordUseGateway = useGateway;
    setSettings(next);
    saveSettings();
    if (m_discord) m_discord->configure(bareToken, m_settings.discordAppId, enabled, useGateway);
}

// Last.fm account settings

void AppStore::setLastFM(LastFMClient *lastfm) {
    m_lastfm = lastfm;
    if (!m_lastfm) return;
    m_lastfm->configure(m_settings.lastfmApiKey, m_settings.lastfmUser, m_settings.lastfmEnabled);
    m_lastfm->setWaitingFile(m_dataFolder + QStringLiteral("/scrobbles.json"));
}

void AppStore::saveLastFM(const QString &key, const QString &secret, bool enabled) {
    Settings next = m_settings;
    if (m_lastfm) {
        m_lastfm->setCredentials(key, secret, enabled);
        next.lastfmApiKey = m_lastfm->apiKey();
        next.lastfmUser = m_lastfm->user();
    } else {
        next.lastfmApiKey = key.trimmed();
    }
    next.lastfmEnabled = enabled;
    setSettings(next);
    saveSettings();
}

void AppStore::syncLastFMUser() {
    // Called on every return to the app while an approval is pending: write only on a change.
    if (!m_lastfm || m_settings.lastfmUser == m_lastfm->user()) return;
    Settings next = m_settings;
    next.lastfmUser = m_lastfm->user();
    setSettings(next);
    saveSettings();
}
