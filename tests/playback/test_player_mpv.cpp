// The player on real audio: libmpv with silent output, the catalog and the stream from the
// demo vault, one song from a downloaded file and the next from the stream.

#include "store/appstore.h"
#include "fakes/demovaultprocess.h"
#include "platform/audio/mpvaudioplayer.h"
#include "platform/files.h"
#include "platform/net/qthttpclient.h"
#include "playback/player.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <memory>

class TestPlayerMpv : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoVaultProcess> m_vault;
    // The order of these members matters: the API is built on the client and the store on the API,
    // and destruction runs in reverse, so each user goes before what it refers to.
    std::unique_ptr<net::QtHttpClient> m_http;
    std::unique_ptr<VaultAPI> m_api;
    QTemporaryDir m_dir;
    std::unique_ptr<AppStore> m_store;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_vault = std::make_unique<DemoVaultProcess>();
        QVERIFY2(m_vault->isRunning(), qPrintable(m_vault->error()));
        m_http = std::make_unique<net::QtHttpClient>(net::ClientOptions{30, true, {}});
        m_api = std::make_unique<VaultAPI>(*m_http, VaultAPI::Endpoints::fromProfile(m_vault->profile()));
        m_store = std::make_unique<AppStore>(*m_api, Clock::system(), m_dir.path());
        // Blocks in an event loop until the sync is over, so the song count below is that of the
        // synced catalog.
        QCoro::waitFor(m_store->syncCatalog(true));
        QVERIFY2(m_store->songCount() > 0, qPrintable(m_store->loadError()));
    }

    void cleanupTestCase() {
        // The store goes first, then the pool is drained, while the directory and the API that its
        // tasks might still use exist.
        m_store.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    void aDownloadThenAStreamPlayInTurn() {
        QList<Song> pair;
        // Three seconds leaves room to see the position pass 1; six ends well within the 15 second
        // waits.
        for (const Song &song : m_store->songs())
            if (song.dur() >= 3 && song.dur() <= 6 && pair.size() < 2) pair.append(song);
        QCOMPARE(pair.size(), 2);

        // The first song as the library's download of it.
        const auto url = m_api->audioURL(pair.at(0));
        QVERIFY(url);
        net::Request request;
        request.url = *url;
        const net::Result result = QCoro::waitFor(m_http->send(request));
        const auto *response = std::get_if<net::Response>(&result);
        QVERIFY(response && response->status == 200);
        // The path is relative to the directory the store was given, which is why the file is
        // written under m_dir but reported as rel.
        const QString rel =
            QStringLiteral("downloads/") + QString::number(pair.at(0).id()) + QStringLiteral(".wav");
        QVERIFY(files::writeAtomically(m_dir.filePath(rel), response->body));
        m_store->downloadFinished(pair.at(0).id(), rel, response->body.size());
        QVERIFY(m_store->localFileURL(pair.at(0)));

        MpvAudioPlayer av(QStringLiteral("null"));
        QVERIFY(av.isValid());
        // Declared after av, so the player is destroyed before the engine it refers to.
        Player player(av, nullptr, Clock::system());
        player.setStore(m_store.get());
        QList<Player::State> states;
        connect(&player, &Player::stateChanged, &player, [&] { states.append(player.state()); });

        player.play(pair, 0, QStringLiteral("pair"));
        // No event loop has run since play(), so Loading has to be set within the call itself.
        QCOMPARE(player.state(), Player::State::Loading);
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), Player::State::Playing, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > 1, 5000);
        QVERIFY(std::abs(player.duration() - double(pair.at(0).dur())) < 1);

        // The end of the first item moves the queue on to the streamed second.
        QTRY_COMPARE_WITH_TIMEOUT(player.qIndex(), 1, 15000);
        QCOMPARE(player.current()->id(), pair.at(1).id());
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), Player::State::Playing, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > 1, 5000);

        // The end of the queue leaves the last song paused at its start.
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), Player::State::Paused, 15000);
        // Waited for separately, since the position may reach zero later than the state turns to
        // Paused.
        QTRY_COMPARE_WITH_TIMEOUT(player.currentTime(), 0.0, 5000);
        QCOMPARE(player.qIndex(), 1);
        // indexOf finds the first of each state, so the second song's own Loading does not disturb
        // the order.
        QVERIFY(states.indexOf(Player::State::Playing) > states.indexOf(Player::State::Loading));
    }
};

QTEST_GUILESS_MAIN(TestPlayerMpv)
#include "test_player_mpv.moc"
