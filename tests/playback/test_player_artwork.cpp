// The player's artwork task: the cover of the song that is current, its look, and the
// now-playing record republished with a file the desktop can show.

#include "fakes/imagebytes.h"
#include "playback/artwork/imageloader.h"
#include "playerfixture.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

namespace {

QByteArray png(const QColor &colour) {
    return fakes::pngBytes({64, 64}, colour);
}

Song withCover(qint64 id) {
    Song s = fixture::song(id);
    s.setImg(QStringLiteral("covers/c%1.png").arg(id));
    return s;
}

// Covers: song 1 red, song 2 blue; song 3's image is missing.
struct ArtRig : fixture::Rig {
    fakes::FakeHttpClient images{[](const net::Request &request) -> net::Result {
        const QString url = request.url.toString(QUrl::FullyDecoded);
        if (url.contains(QStringLiteral("c1.png"))) return fakes::FakeHttpClient::response(200, png(Qt::red));
        if (url.contains(QStringLiteral("c2.png")))
            return fakes::FakeHttpClient::response(200, png(Qt::blue));
        return fakes::FakeHttpClient::response(404, QByteArrayLiteral("<html>gone</html>"));
    }};
    ImageLoader loader{images, fixture::endpoints};

    ArtRig() : Rig({withCover(1), withCover(2), withCover(3)}) {
        images.setDelayMs(60);
        player->setImageLoader(&loader);
    }
};

QColor centre(const QImage &image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class PlayerArtworkTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void coverAndLookFollowTheCurrentSong() {
        ArtRig rig;
        rig.player->loadTrack(1, true);
        QTRY_VERIFY(!rig.player->artwork().isNull());
        QCOMPARE(centre(rig.player->artwork()), QColor(Qt::red));
        QTRY_VERIFY(!rig.player->backdrop().isNull());
        QCOMPARE(rig.player->accent().a.hsvHue(), 0);
        QVERIFY(rig.player->accent() != defaultAccent);

        // The record gains the cover as a file once the look is applied.
        QTRY_VERIFY(!rig.controls.nowPlaying()->artUrl.isEmpty());
        const QUrl art = rig.controls.nowPlaying()->artUrl;
        QVERIFY(art.isLocalFile());
        QVERIFY(QFileInfo::exists(art.toLocalFile()));
        QCOMPARE(rig.controls.nowPlaying()->songId, 1);
    }

    void aSongChangeWhileLoadingDiscardsTheLateCover() {
        ArtRig rig;
        QList<QColor> shown;
        connect(rig.player.get(), &Player::artworkChanged, this, [&] {
            if (!rig.player->artwork().isNull()) shown.append(centre(rig.player->artwork()));
        });
        QList<Accent> accents;
        connect(rig.player.get(), &Player::accentChanged, this,
                [&] { accents.append(rig.player->accent()); });

        rig.player->loadTrack(1, true);
        rig.player->loadTrack(2, true); // before song 1's cover has arrived
        QTRY_VERIFY(!rig.controls.nowPlaying()->artUrl.isEmpty());
        QTest::qWait(150); // room for song 1's late cover to (wrongly) land
        QCOMPARE(shown, QList<QColor>{QColor(Qt::blue)});
        QCOMPARE(centre(rig.player->artwork()), QColor(Qt::blue));
        for (const Accent &accent : std::as_const(accents))
            QVERIFY2(accent == defaultAccent || accent.a.hsvHue() > 180, "a red accent reached the player");
        QCOMPARE(rig.controls.nowPlaying()->songId, 2);
    }

    void noCoverKeepsTheDefaultLookAndStillPublishes() {
        ArtRig rig;
        rig.player->loadTrack(1, true);
        QTRY_VERIFY(!rig.controls.nowPlaying()->artUrl.isEmpty());
        const int writes = rig.controls.writes();

        rig.player->loadTrack(3, true);
        // The old look goes at once.
        QVERIFY(rig.player->artwork().isNull());
        QVERIFY(rig.player->backdrop().isNull());
        QCOMPARE(rig.player->accent(), defaultAccent);
        // Once the failed load is known the record is written again, still without artwork.
        QTRY_VERIFY(rig.controls.writes() >= writes + 2);
        QCOMPARE(rig.controls.nowPlaying()->songId, 3);
        QVERIFY(rig.controls.nowPlaying()->artUrl.isEmpty());
        QVERIFY(rig.player->artwork().isNull());
        QCOMPARE(rig.player->accent(), defaultAccent);
    }
};

QTEST_GUILESS_MAIN(PlayerArtworkTest)
#include "test_player_artwork.moc"
