/*
 * Runs the store, media controls, player, volume keeper and UI state for screen tests over a fake
 * HTTP client, a fake audio player and a temporary folder. Requests end in answer(), which builds
 * replies from fields the test has set. reset() clears those fields, lays out a new folder and
 * calls build(); the test can then set eras, titles or a status before start(). restart() builds
 * again over the same folder. The HTTP client, the API, the image loader and the audio player live
 * as long as the rig, while the rest is replaced each time.
 */
#include "shellrig.h"

#include "catalog/catalogcache.h"
#include "fakes/pagedtable.h"
#include "lyrics/lyricssearch.h"
#include "playback/playerfixture.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "store/lyricssearchof.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

namespace {

QByteArray jsonText(const QString &text) {
    // Wrapping the text in an array lets QJsonDocument do the escaping, as its top level must be
    // an array or object. The brackets are then cut off: a"b becomes ["a\"b"], then "a\"b" with
    // its quotes kept.
    return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

QByteArray row(qint64 id, const QString &era, const QString &title) {
    QByteArray eraColumn;
    // A song without an era gets no such column at all, rather than an empty one.
    if (!era.isEmpty()) eraColumn = QByteArrayLiteral(",\"era\":") + jsonText(era);
    const QString shown = title.isEmpty() ? QStringLiteral("song ") + QString::number(id) : title;
    return QByteArrayLiteral("{\"id\":") + QByteArray::number(id) + QByteArrayLiteral(",\"title\":") +
           jsonText(shown) + QByteArrayLiteral(",\"song_path\":\"") + QByteArray::number(id) +
           QByteArrayLiteral(".mp3\",\"duration_seconds\":180") + eraColumn + '}';
}

} // namespace

ShellRig::ShellRig()
    : m_api(std::make_unique<VaultAPI>(m_http, fixture::endpoints)),
      m_images(std::make_unique<ImageLoader>(m_http, fixture::endpoints)) {
    m_http.setHandler([this](const net::Request &request) { return answer(request); });
}

ShellRig::~ShellRig() {
    // Left to the order of the members, the player would be destroyed before the volume keeper
    // that refers to it.
    release();
}

void ShellRig::release() {
    // The reverse of the order in build(), so that each object goes before those it was given. The
    // store, player and ui properties read null from here until build() has run.
    m_ui.reset();
    m_volumeKeeper.reset();
    m_player.reset();
    m_controls.reset();
    m_store.reset();
    // Writes still on the pool land before their folder goes.
    if (QThreadPool *pool = QThreadPool::globalInstance()) pool->waitForDone();
    m_dir.reset();
}

net::Result ShellRig::answer(const net::Request &request) const {
    // Comes first, so a status set by the test overrides every kind of request below.
    if (m_vaultStatus) return fakes::FakeHttpClient::response(m_vaultStatus, "{}");
    if (request.url.query().startsWith(QLatin1String("select=id&"))) {
        QByteArray ids = "[";
        // A size above 1 means an object already follows the "[", so a comma is due: ids 3 and 5
        // give [{"id":3},{"id":5}], in whatever order the set yields them.
        for (qint64 id : m_lyricIds) ids += (ids.size() > 1 ? ",{\"id\":" : "{\"id\":") + QByteArray::number(id) + '}';
        return fakes::FakeHttpClient::response(200, ids + ']');
    }
    // The id asked for is not looked at: each song gets the same detail record.
    if (request.url.query().contains(QLatin1String("&id=eq."))) return fakes::FakeHttpClient::response(200, m_detailAnswer);
    fakes::PagedTable table;
    table.rows = m_archiveRows;
    // Rows count from 0 and ids from 1, so row 0 is song 1. A song with no era or title set yields
    // an empty string, which row() handles.
    table.row = [this](qint64 index) {
        return row(index + 1, m_eras.value(index + 1), m_titles.value(index + 1));
    };
    return table.serve(request);
}

void ShellRig::reset(int archiveRows, int savedRows, const QVariantList &lyricIds) {
    release();
    // The audio device outlives the objects: it starts each test paused, as a new one would.
    m_audio.setStatus(AudioPlayer::TimeControlStatus::Paused);
    m_archiveRows = archiveRows;
    m_lyricIds.clear();
    m_eras.clear();
    m_titles.clear();
    for (const QVariant &id : lyricIds) m_lyricIds.insert(id.toLongLong());
    m_vaultStatus = 0;
    m_detailAnswer = "[]";
    m_http.setDelayMs(0);
    m_dir = std::make_unique<QTemporaryDir>();
    if (savedRows > 0) {
        QList<Song> songs;
        for (qint64 id = 1; id <= savedRows; ++id) {
            songs.append(fixture::song(id));
            // Marks the same songs in the saved catalog as the archive reports, so both sources
            // agree on which have lyrics.
            songs.last().setLyr(m_lyricIds.contains(id));
        }
        // Fresh, so the start does not sync over it.
        writeCatalogCache(m_dir->filePath(QStringLiteral("catalog.json")),
                          CatalogCache{Clock::system().now(), songs});
    }
    // start() is left to the test, so eras and titles, just cleared above, can be set before the
    // rows are fetched.
    build();
}

// Needs m_dir to be set and the earlier objects released.
void ShellRig::build() {
    // A new engine starts at full level until the player gives it the saved one.
    m_audio.setVolume(1.0);
    m_store = std::make_unique<AppStore>(*m_api, Clock::system(), m_dir->path());
    // The rig's own name on the session bus, apart from a player the desktop may be running.
    m_controls = std::make_unique<MprisMediaControls>(
        QStringLiteral("aurelin.rig%1").arg(QCoreApplication::applicationPid()), QDBusConnection::sessionBus(),
        Clock::system());
    m_player = std::make_unique<Player>(m_audio, m_controls.get(), Clock::system());
    m_player->setStore(m_store.get());
    // Songs of an era with a shipped cover get it as the player's artwork, off the network.
    m_player->setImageLoader(m_images.get());
    m_volumeKeeper = std::make_unique<VolumeKeeper>(*m_player, *m_store, Clock::system());
    m_ui = std::make_unique<UIState>();
    // Sent once all objects exist, so bindings that read the three properties again find none of
    // them null.
    Q_EMIT changed();
}

void ShellRig::restart() {
    if (!m_dir) return;
    if (m_volumeKeeper) m_volumeKeeper->flush();
    // release() resets m_dir, which would delete the folder and its files; holding it here carries
    // them over to the next run.
    std::unique_ptr<QTemporaryDir> dir = std::move(m_dir);
    release();
    m_dir = std::move(dir);
    build();
    start();
}

bool ShellRig::startPlayerctl(const QStringList &args) {
    if (!m_controls || !m_controls->isRegistered() || playerctlRunning() ||
        QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty())
        return false;
    m_playerctl = std::make_unique<QProcess>();
    // Drops the first three dotted parts of the bus name: org.mpris.MediaPlayer2.aurelin.rig42
    // becomes aurelin.rig42, the form playerctl takes after -p.
    const QString name = m_controls->serviceName().section(QLatin1Char('.'), 3, -1);
    // Returns without waiting for the process, so true only means that a start was asked for;
    // playerctlRunning() tells when it is over.
    m_playerctl->start(QStringLiteral("playerctl"), QStringList{QStringLiteral("-p"), name} + args);
    return true;
}

bool ShellRig::playerctlRunning() const {
    return m_playerctl && m_playerctl->state() != QProcess::NotRunning;
}

int ShellRig::playerctlExitCode() const {
    // -1 also stands for a process never started or still running.
    if (!m_playerctl || playerctlRunning() || m_playerctl->exitStatus() != QProcess::NormalExit) return -1;
    return m_playerctl->exitCode();
}

QString ShellRig::playerctlOutput() {
    // Reading takes the output out of the process, so a second call does not give the same text
    // again.
    return m_playerctl ? QString::fromUtf8(m_playerctl->readAllStandardOutput()).trimmed() : QString();
}

void ShellRig::storeLyrics(qint64 id, const QString &lyrics) {
    if (!m_store) return;
    LyricsStore::Saved saved;
    saved.lyrics = lyrics;
    LyricsStore::IndexEntry entry;
    entry.id = id;
    const QString folder = m_store->lyricsFolders().user;
    // The folder has to exist before the file can be written into it.
    QDir().mkpath(folder);
    files::writeAtomically(QDir(folder).filePath(QString::number(id) + QStringLiteral(".json")),
                           LyricsStore::encodeTrack(saved, entry, qint64(Clock::system().now())));
    // Has to follow the write, so that the new file is there when the index is built.
    lyricsSearchOf(*m_store)->rebuild();
}

void ShellRig::start() {
    if (m_store) m_store->start();
}

void ShellRig::playFirstSongs(int count) {
    if (!m_store || !m_player) return;
    // A count beyond the catalog's size just takes all the songs there are.
    m_player->play(m_store->songs().mid(0, count), 0, QStringLiteral("test"));
}

void ShellRig::countPlaysOfFirstSongs(int count) {
    if (!m_store) return;
    // A list of its own, so recording plays cannot disturb the loop. A count of 3 records 1, 2 and
    // 3 plays, 6 in all.
    const QList<Song> first = m_store->songs().mid(0, count);
    for (qsizetype i = 0; i < first.size(); ++i)
        for (qsizetype n = 0; n <= i; ++n)
            m_store->recordPlay(first.at(i));
}

QStringList ShellRig::takeAudioCalls() {
    const QStringList calls = m_audio.calls();
    m_audio.clearCalls();
    return calls;
}

QUrl ShellRig::makePicture(const QString &name, const QColor &colour) {
    if (!m_dir) return {};
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(colour);
    const QString path = m_dir->filePath(name + QStringLiteral(".png"));
    // An empty URL means there was no folder yet or the file could not be saved. The picture lasts
    // until the next reset() and survives a restart().
    if (!picture.save(path)) return {};
    return QUrl::fromLocalFile(path);
}

QStringList ShellRig::playlistNames() const {
    QStringList names;
    if (m_store)
        for (const Playlist &p : m_store->lib().playlists) names.append(p.name);
    return names;
}

QVariantMap ShellRig::playlistAt(int index) const {
    if (!m_store || index < 0 || index >= m_store->lib().playlists.size()) return {};
    const Playlist &p = m_store->lib().playlists.at(index);
    QVariantList songs;
    for (qint64 id : p.songs) songs.append(id);
    return {{QStringLiteral("id"), p.id}, {QStringLiteral("name"), p.name}, {QStringLiteral("songs"), songs}};
}

QVariantMap ShellRig::savedSettings() const {
    if (!m_dir) return {};
    // Without this wait a settings write still on the pool could be missed. A missing or
    // unparsable file gives an empty map.
    if (QThreadPool *pool = QThreadPool::globalInstance()) pool->waitForDone();
    QFile file(m_dir->filePath(QStringLiteral("settings.json")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
}

void ShellRig::markDownloaded(qint64 id) {
    // Only reports the download to the store; no file is created at that path.
    if (m_store) m_store->downloadFinished(id, QStringLiteral("downloads/") + QString::number(id) + QStringLiteral(".mp3"), 1000);
}

void ShellRig::setDownloadProgress(qint64 id, double fraction) {
    if (m_store) m_store->setDownloadProgress(id, fraction);
}

void ShellRig::tickAudio(double seconds, double duration) {
    // The length is set before the tick, so whatever reacts to the new time already sees the right
    // duration.
    m_audio.setItemDuration(duration);
    m_audio.tick(seconds);
}

void ShellRig::setAudioPlaying(bool playing) {
    m_audio.setStatus(playing ? AudioPlayer::TimeControlStatus::Playing : AudioPlayer::TimeControlStatus::Paused);
}
