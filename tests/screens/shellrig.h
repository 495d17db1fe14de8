#pragma once

// The real store, player and presentation state on fakes, for the screen tests: an archive
// answering from memory (or refusing), a data folder of its own, and an audio player that
// plays nothing. Reset before each test.

#include "fakes/fakeaudioplayer.h"
#include "fakes/fakehttpclient.h"
#include "playback/artwork/imageloader.h"
#include "playback/player.h"
#include "playback/volumekeeper.h"
#include "platform/mpris/mprismediacontrols.h"
#include "screens/shell/uistate.h"
#include "store/appstore.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QVariantList>
#include <QUrl>
#include <QTemporaryDir>
#include <memory>

class ShellRig : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *store READ store NOTIFY changed)
    Q_PROPERTY(QObject *player READ player NOTIFY changed)
    Q_PROPERTY(QObject *ui READ ui NOTIFY changed)
public:
    ShellRig();
    ~ShellRig() override;

    QObject *store() const { return m_store.get(); }
    QObject *player() const { return m_player.get(); }
    QObject *ui() const { return m_ui.get(); }

    // New objects over a new data folder. savedRows > 0 leaves a catalog of that many songs
    // on disk, as a previous run would have; the archive holds archiveRows songs. The songs of
    // lyricIds are marked as having lyrics, saved or fetched.
    Q_INVOKABLE void reset(int archiveRows, int savedRows = 0, const QVariantList &lyricIds = {});
    // The archive's era text for a song, before start() fetches the rows.
    Q_INVOKABLE void setEra(qint64 id, const QString &era) { m_eras.insert(id, era); }
    // The archive's title for a song ("song <id>" unless set), before start() fetches the rows.
    Q_INVOKABLE void setTitle(qint64 id, const QString &title) { m_titles.insert(id, title); }
    // The start-up the application runs once its window shows.
    Q_INVOKABLE void start();
    // The end of this run and the next one over the same data folder: what the run keeps at
    // its end is written, then new objects (and a new audio engine) start over those files.
    Q_INVOKABLE void restart();
    // The level the audio engine plays at.
    Q_INVOKABLE double engineVolume() const { return m_audio.volume(); }
    // Starts playerctl against the rig's own media controls; false when it cannot run. The
    // test waits for it with events turning, so the bus calls it makes reach this process.
    Q_INVOKABLE bool startPlayerctl(const QStringList &args);
    Q_INVOKABLE bool playerctlRunning() const;
    // Its exit code once it has ended, -1 when it crashed.
    Q_INVOKABLE int playerctlExitCode() const;
    // What the last run printed, trimmed.
    Q_INVOKABLE QString playerctlOutput();
    // 0 answers; any other status is what every request gets.
    Q_INVOKABLE void setVaultStatus(int status) { m_vaultStatus = status; }
    Q_INVOKABLE void setDelayMs(int ms) { m_http.setDelayMs(ms); }
    // What the archive answers for a song's detail record (a JSON array); "[]" until set.
    Q_INVOKABLE int requestCount() const { return int(m_http.requests().size()); }
    // The settings file as a restart would read it, once the writes in flight have landed.
    Q_INVOKABLE QVariantMap savedSettings() const;
    Q_INVOKABLE void setDetailAnswer(const QString &json) { m_detailAnswer = json.toUtf8(); }
    // Keeps the song's lyrics among the user's stored ones, as a refresh does, and builds the
    // lyrics index again, as the end of a refresh does.
    Q_INVOKABLE void storeLyrics(qint64 id, const QString &lyrics);
    // Starts the catalog's first songs as a queue.
    Q_INVOKABLE void playFirstSongs(int count);
    // Counts plays of the catalog's first songs: the first once, the second twice, and so on.
    Q_INVOKABLE void countPlaysOfFirstSongs(int count);
    // What the audio player was told since the last call: "play", "pause", "replace <url>".
    Q_INVOKABLE QStringList takeAudioCalls();
    Q_INVOKABLE QStringList playlistNames() const;
    // A flat-coloured square picture in the rig's folder, for views that show images.
    Q_INVOKABLE QUrl makePicture(const QString &name, const QColor &colour);
    Q_INVOKABLE QVariantMap playlistAt(int index) const;
    // Download states as the download manager would report them.
    Q_INVOKABLE void markDownloaded(qint64 id);
    Q_INVOKABLE void setDownloadProgress(qint64 id, double fraction);
    // What the audio device reports: playing, or paused.
    Q_INVOKABLE void setAudioPlaying(bool playing);
    // The audio device's clock: the song's length and how far it has played.
    Q_INVOKABLE void tickAudio(double seconds, double duration);
    // The song plays out: the one handed over takes over, or the end is reported.
    Q_INVOKABLE void playAudioToEnd() { m_audio.playToEnd(); }

Q_SIGNALS:
    void changed();

private:
    net::Result answer(const net::Request &request) const;
    void release();
    // The store and everything over it, on the data folder there is.
    void build();

    int m_archiveRows = 0;
    int m_vaultStatus = 0;
    QSet<qint64> m_lyricIds;
    QHash<qint64, QString> m_eras;
    QHash<qint64, QString> m_titles;
    QByteArray m_detailAnswer = "[]";
    fakes::FakeHttpClient m_http;
    std::unique_ptr<VaultAPI> m_api;
    std::unique_ptr<ImageLoader> m_images;
    fakes::FakeAudioPlayer m_audio;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppStore> m_store;
    std::unique_ptr<MprisMediaControls> m_controls;
    std::unique_ptr<VolumeKeeper> m_volumeKeeper;
    std::unique_ptr<QProcess> m_playerctl;
    std::unique_ptr<Player> m_player;
    std::unique_ptr<UIState> m_ui;
};
