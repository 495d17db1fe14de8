#include "store/appstore.h"
#include "catalog/texts.h"
#include "catalog/vaultapi.h"
#include "fakes/fakehttpclient.h"
#include "fakes/imagebytes.h"
#include "platform/clock.h"
#include "playback/artwork/artworklook.h"
#include "playback/artwork/imagecache.h"
#include "playback/artwork/imageloader.h"
#include "screens/artworkimageprovider.h"

#include <QBuffer>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include <QCoro/QCoroTask>

namespace {

// Given to the loaders and also to the VaultAPI objects in the tests, so the addresses a test
// computes are comparable with the ones the loader requests.
const VaultAPI::Endpoints endpoints{
    QStringLiteral("https://rest.test/rest/v1/songs?"), QStringLiteral("https://media.test/"),
    QStringLiteral("https://site.test/_next/image?url="), QStringLiteral("k")};

QByteArray png(QSize size, QColor color = Qt::blue) {
    return fakes::pngBytes(size, color);
}

// A body that cannot be decoded as a picture, served below under success and error statuses alike.
const QByteArray htmlPage =
    QByteArrayLiteral("<!DOCTYPE html><html><body><h1>404</h1>Not found</body></html>");

Song makeSong(qint64 id, std::optional<QString> img, std::optional<QString> era = std::nullopt,
              QString cat = QStringLiteral("misc")) {
    Song s;
    s.setId(id);
    s.setTitle(QStringLiteral("song %1").arg(id));
    s.setNm(s.title());
    s.setCat(std::move(cat));
    s.setImg(img.value_or(QString()));
    s.setEra(era.value_or(QString()));
    s.setEraKey(eraKeyFor(era).value_or(QString()));
    return s;
}

const QString shippedEra = QStringLiteral("Saltwater Hymns");

QImage shippedCover(int side = 0, const QString &slug = QStringLiteral("saltwater-hymns")) {
    QImageReader reader(QStringLiteral(":/profile/covers/%1.jpg").arg(slug));
    if (side > 0) reader.setScaledSize(QSize(side, side));
    return reader.read();
}

// How far a picture is from the cover at its full size smoothly shrunk to the same size, in
// mean grey levels: a small decode stretched back up shows as a large distance.
double distanceFromSharp(const QImage &image, const QString &slug) {
    const QImage sharp = shippedCover(0, slug)
                             .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    const QImage seen = image.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x) {
            const QRgb a = seen.pixel(x, y), b = sharp.pixel(x, y);
            sum +=
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    return sum / (3.0 * seen.width() * seen.height());
}

// Has the shape of a client handler, so it can be passed as one directly. It reports a failed
// transport, which is a different result from an answer with an error status.
net::Result offline(const net::Request &) {
    return net::TransportError{net::TransportError::Kind::NoConnection, QStringLiteral("no connection")};
}

// Keeps the order in which the client recorded the requests, so a comparison also checks which
// address was tried first.
QList<QUrl> urlsOf(const fakes::FakeHttpClient &http) {
    QList<QUrl> urls;
    for (const net::Request &r : http.requests())
        urls.append(r.url);
    return urls;
}

} // namespace

class TestImageLoader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void concurrentRequestsShareOneFetch() {
        fakes::FakeHttpClient http([](const net::Request &) {
            return fakes::FakeHttpClient::response(200, png({10, 10}));
        });
        // Holds the first answer back, so the second call is made while the first fetch is still
        // out. With an immediate answer the picture could come from memory and the sharing would
        // not be exercised.
        http.setDelayMs(20);
        ImageLoader loader(http, endpoints);
        const QUrl url(QStringLiteral("https://media.test/images/a.png"));

        // A QCoro task starts running when it is called, not when it is awaited, so both requests
        // are under way before either is waited for.
        auto first = loader.image(url);
        auto second = loader.image(url);
        const auto a = QCoro::waitFor(first);
        const auto b = QCoro::waitFor(second);
        QVERIFY(a && b);
        QCOMPARE(a->size(), QSize(10, 10));
        QCOMPARE(b->size(), QSize(10, 10));
        QCOMPARE(http.requests().size(), 1);

        const net::Request &request = http.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.url, url);
        QCOMPARE(request.timeoutSeconds, std::optional<double>(60));
        QCOMPARE(request.headers, QList<net::Header>({{"User-Agent", "Mozilla/5.0 (iPhone) Aurelin"}}));

        // Later calls come from memory; another URL is another fetch.
        QVERIFY(QCoro::waitFor(loader.image(url)));
        QCOMPARE(http.requests().size(), 1);
        QVERIFY(QCoro::waitFor(loader.image(QUrl(QStringLiteral("https://media.test/images/b.png")))));
        QCOMPARE(http.requests().size(), 2);
    }

    // Only the width decides: above 1400 the picture is brought down to 1200 wide and the height
    // follows in proportion, so 3000x2000 becomes 1200x800. A width of exactly 1400 is left alone.
    void wideImagesAreReduced_data() {
        QTest::addColumn<QSize>("served");
        QTest::addColumn<QSize>("kept");
        QTest::newRow("3000x2000") << QSize(3000, 2000) << QSize(1200, 800);
        QTest::newRow("1400 wide stays") << QSize(1400, 700) << QSize(1400, 700);
        // 100 * 1200 / 1401 is about 85.65, which is cut to 85, not rounded to 86.
        QTest::newRow("1401 wide, height rounded down") << QSize(1401, 100) << QSize(1200, 85);
        QTest::newRow("tall but narrow stays") << QSize(600, 2400) << QSize(600, 2400);
    }

    void wideImagesAreReduced() {
        QFETCH(QSize, served);
        QFETCH(QSize, kept);
        fakes::FakeHttpClient http(
            [&](const net::Request &) { return fakes::FakeHttpClient::response(200, png(served)); });
        ImageLoader loader(http, endpoints);
        const Song song = makeSong(1, QStringLiteral("images/one.png"));

        // cachedImage only looks in memory, so it finds nothing until loadImage has finished for
        // the same song and width.
        QVERIFY(!loader.cachedImage(song, 640));
        const auto image = QCoro::waitFor(loader.loadImage(song, 640));
        QVERIFY(image);
        QCOMPARE(image->size(), kept);
        const auto cached = loader.cachedImage(song, 640);
        QVERIFY(cached);
        QCOMPARE(cached->size(), kept);
        // The cache is charged four bytes for each pixel of the reduced picture, not of the served
        // one: 1200x800 costs 3,840,000.
        QCOMPARE(loader.cache().totalCost(), qsizetype(kept.width()) * kept.height() * 4);
        // Another width is another proxy URL, not yet loaded.
        QVERIFY(!loader.cachedImage(song, 64));
    }

    // Whatever the status, the body decides; nothing that fails is remembered.
    void answersThatAreNotImages_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("transportFails");
        QTest::addColumn<bool>("image");
        QTest::newRow("404 with an html page") << 404 << htmlPage << false << false;
        QTest::newRow("200 with an html page") << 200 << htmlPage << false << false;
        QTest::newRow("200 empty") << 200 << QByteArray() << false << false;
        // Forty bytes take in the PNG signature and header chunk but no complete pixel data, so
        // the format is recognisable and the decoding still has to fail.
        QTest::newRow("truncated png") << 200 << png({20, 20}).left(40) << false << false;
        // Status and body play no part in this row, since the handler returns the transport error
        // first.
        QTest::newRow("no connection") << 0 << QByteArray() << true << false;
        QTest::newRow("404 with an image") << 404 << png({20, 20}) << false << true;
    }

    // Asks twice for the same address to see what was remembered: a picture is served from memory
    // the second time, giving one request, while a failure is fetched again, giving two. The
    // answers are labelled text/html even when the body is a picture, so the content type must not
    // decide either.
    void answersThatAreNotImages() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, transportFails);
        QFETCH(bool, image);
        fakes::FakeHttpClient http([&](const net::Request &r) -> net::Result {
            if (transportFails) return offline(r);
            return fakes::FakeHttpClient::response(status, body, {{"Content-Type", "text/html"}});
        });
        ImageLoader loader(http, endpoints);
        const QUrl url(QStringLiteral("https://media.test/images/x.png"));
        QCOMPARE(bool(QCoro::waitFor(loader.image(url))), image);
        QCOMPARE(bool(QCoro::waitFor(loader.image(url))), image);
        QCOMPARE(http.requests().size(), image ? 1 : 2);
    }

    void shippedEraCoverNeedsNoNetwork() {
        fakes::FakeHttpClient http(offline);
        ImageLoader loader(http, endpoints);
        const QImage expected = shippedCover(128);
        QVERIFY(!expected.isNull());

        // The song's own image path is passed over for the cover. Rows asking before the cover
        // is decoded all get it, and so does a row asking after.
        const Song song = makeSong(2, QStringLiteral("images/own.png"), shippedEra);
        std::vector<QCoro::Task<std::optional<QImage>>> asking;
        for (int i = 0; i < 3; ++i)
            asking.push_back(loader.loadImage(song, 128));
        for (auto &task : asking)
            QCOMPARE(QCoro::waitFor(task), std::optional<QImage>(expected));
        QCOMPARE(loader.cachedImage(song, 128), std::optional<QImage>(expected));
        QCOMPARE(QCoro::waitFor(loader.loadImage(song, 128)), std::optional<QImage>(expected));
        // An alias of the era finds the same cover.
        const Song aliased = makeSong(3, std::nullopt, QStringLiteral("SH (demo)"));
        QCOMPARE(QCoro::waitFor(loader.loadImage(aliased, 64)), std::optional<QImage>(expected));
        QVERIFY(http.requests().isEmpty());

        // Released songs keep their own artwork, so they need the network.
        const Song released =
            makeSong(4, QStringLiteral("images/own.png"), shippedEra, QStringLiteral("released"));
        QVERIFY(!loader.cachedImage(released, 128));
        QVERIFY(!QCoro::waitFor(loader.loadImage(released, 128)));
        QCOMPARE(http.requests().size(), 2);

        QVERIFY(!ImageLoader::eraCover(QStringLiteral("No Such Era")));
    }

    // A row's cover is decoded at the row's size, not at the file's; a larger ask afterwards gets a
    // sharp picture rather than the small one stretched, and the file's own size is the most.
    void shippedCoverIsDecodedAtTheSizeAsked() {
        fakes::FakeHttpClient http(offline);
        ImageLoader loader(http, endpoints);
        const QString slug = QStringLiteral("paper-lanterns");
        const Song song = makeSong(20, std::nullopt, QStringLiteral("Paper Lanterns"));
        const auto sideOf = [&](int size, int side = 0) {
            const auto image = QCoro::waitFor(loader.loadImage(song, size, side));
            return image ? image->size() : QSize();
        };

        const auto row = QCoro::waitFor(loader.loadImage(song, 96));
        QVERIFY(row);
        QCOMPARE(row->size(), QSize(96, 96));
        // Smaller asks reuse what is decoded; whoever shows it shrinks it.
        QCOMPARE(sideOf(64), QSize(96, 96));
        QCOMPARE(loader.cachedImage(song, 64)->size(), QSize(96, 96));

        const auto card = QCoro::waitFor(loader.loadImage(song, 256));
        QVERIFY(card);
        QCOMPARE(card->size(), QSize(256, 256));
        const QImage stretched = row->scaled(256, 256, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double blurred = distanceFromSharp(stretched, slug);
        QVERIFY2(
            distanceFromSharp(*card, slug) < blurred / 3,
            qPrintable(QStringLiteral("%1 against %2").arg(distanceFromSharp(*card, slug)).arg(blurred)));
        QCOMPARE(sideOf(96), QSize(256, 256));

        // A dense screen asks for more pixels than the size names; past the file's size, the file.
        QCOMPARE(sideOf(128, 512), QSize(512, 512));
        QCOMPARE(sideOf(640), QSize(600, 600));
        QCOMPARE(*QCoro::waitFor(loader.loadImage(song, 640)), shippedCover(0, slug));
        QCOMPARE(sideOf(96), QSize(600, 600));
        QVERIFY(http.requests().isEmpty());
    }

    // Rows and the now-playing page asking at once each get at least what they asked for.
    void shippedCoverAskedAtTwoSizesAtOnce() {
        fakes::FakeHttpClient http(offline);
        ImageLoader loader(http, endpoints);
        const Song song = makeSong(21, std::nullopt, QStringLiteral("Northbound"));
        std::vector<QCoro::Task<std::optional<QImage>>> asking;
        for (const int size : {96, 640, 96, 256})
            asking.push_back(loader.loadImage(song, size));
        QList<QSize> sizes;
        for (auto &task : asking) {
            const auto image = QCoro::waitFor(task);
            sizes.append(image ? image->size() : QSize());
        }
        QCOMPARE(sizes.at(1), QSize(600, 600));
        QVERIFY(sizes.at(0).width() >= 96 && sizes.at(2).width() >= 96);
        QVERIFY(sizes.at(3).width() >= 256);
        QCOMPARE(QCoro::waitFor(loader.loadImage(song, 96))->size(), QSize(600, 600));
    }

    // Playing through the eras keeps one whole picture, not one per era: the one before is let
    // go and decoded again at the size asked. Large asks short of the whole file (cards on a
    // dense screen) let nothing go, or a shelf of mixed eras would decode them in turn forever.
    void onlyTheLastWholeShippedCoverIsKept() {
        fakes::FakeHttpClient http(offline);
        ImageLoader loader(http, endpoints);
        const QString lowlightEra = QStringLiteral("Lowlight"), mirrorEra = QStringLiteral("Mirror Season");
        const Song lowlight = makeSong(22, std::nullopt, lowlightEra);
        const Song mirror = makeSong(23, std::nullopt, mirrorEra);
        // A small ask answers with what a file keeps, so its size tells what is kept.
        const auto keptSide = [](const QString &era) { return ImageLoader::eraCover(era, 96)->size(); };

        QCOMPARE(*QCoro::waitFor(loader.loadImage(lowlight, 640)),
                 shippedCover(0, QStringLiteral("lowlight")));
        QCOMPARE(QCoro::waitFor(loader.loadImage(mirror, 512))->size(), QSize(512, 512));
        QCOMPARE(keptSide(lowlightEra), QSize(600, 600));

        QCOMPARE(QCoro::waitFor(loader.loadImage(mirror, 640))->size(), QSize(600, 600));
        QCOMPARE(keptSide(mirrorEra), QSize(600, 600));
        QCOMPARE(keptSide(lowlightEra), QSize(96, 96));

        QCOMPARE(*QCoro::waitFor(loader.loadImage(lowlight, 640)),
                 shippedCover(0, QStringLiteral("lowlight")));
        QCOMPARE(keptSide(mirrorEra), QSize(96, 96));
        QVERIFY(http.requests().isEmpty());
    }

    // The number of requests tells the paths apart: one when the proxy's answer is a picture, two
    // when it is not and the direct address is asked as well. In the first row the direct body is
    // empty because it is never requested.
    void failingProxyFallsBackToDirectImage_data() {
        QTest::addColumn<int>("proxyStatus");
        QTest::addColumn<QByteArray>("proxyBody");
        QTest::addColumn<QByteArray>("directBody");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("image");
        QTest::newRow("proxy serves") << 200 << png({30, 30}) << QByteArray() << 1 << true;
        QTest::newRow("proxy error page, direct serves") << 502 << htmlPage << png({30, 30}) << 2 << true;
        QTest::newRow("both fail") << 502 << htmlPage << htmlPage << 2 << false;
    }

    void failingProxyFallsBackToDirectImage() {
        QFETCH(int, proxyStatus);
        QFETCH(QByteArray, proxyBody);
        QFETCH(QByteArray, directBody);
        QFETCH(int, requests);
        QFETCH(bool, image);
        const Song song = makeSong(5, QStringLiteral("/images/five.png"));
        // This client only satisfies the VaultAPI constructor; the API object is used to build
        // addresses, and the loader gets the scripted client below.
        fakes::FakeHttpClient unused;
        VaultAPI api(unused, endpoints);
        const QUrl proxied = *api.imageProxyURL(song, 640);
        const QUrl direct = *api.imageURL(song);
        fakes::FakeHttpClient http([&](const net::Request &r) {
            return r.url == proxied ? fakes::FakeHttpClient::response(proxyStatus, proxyBody)
                                    : fakes::FakeHttpClient::response(200, directBody);
        });
        ImageLoader loader(http, endpoints);

        QCOMPARE(bool(QCoro::waitFor(loader.loadImage(song, 640))), image);
        // Cuts the expected list to the row's count: 1 leaves just the proxy address, 2 requires
        // the proxy first and the direct address after it.
        QCOMPARE(urlsOf(http), (QList<QUrl>{proxied, direct}.mid(0, requests)));
    }

    // A missing path and an empty one are treated alike: no picture, and no request for an address
    // without a file name.
    void songWithoutImagePathLoadsNothing() {
        fakes::FakeHttpClient http;
        ImageLoader loader(http, endpoints);
        QVERIFY(!QCoro::waitFor(loader.loadImage(makeSong(6, std::nullopt), 640)));
        QVERIFY(!QCoro::waitFor(loader.loadImage(makeSong(7, QString()), 640)));
        QVERIFY(http.requests().isEmpty());
    }

    // A loader destroyed while a fetch is out must leave its waiting callers whole.
    void loaderGoneMidFetch() {
        fakes::FakeHttpClient http([](const net::Request &) {
            return fakes::FakeHttpClient::response(200, png({8, 8}));
        });
        // Keeps the answer from arriving before the loader is deleted, so the waiting task has to
        // finish without it. The client must live on until then, as it does here.
        http.setDelayMs(20);
        auto *loader = new ImageLoader(http, endpoints);
        auto task = loader->loadImage(makeSong(8, QStringLiteral("images/8.png")), 640);
        delete loader;
        // The fetch outlives the loader and still hands its caller the picture.
        const auto image = QCoro::waitFor(task);
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(8, 8));
        QCOMPARE(http.requests().size(), 1);
    }

    void cacheBoundsCountAndCost() {
        ImageCache cache(3, 1000);
        const QImage img(1, 1, QImage::Format_RGB32);
        // Lists the keys present through contains(), which must not count as a use. If it did, the
        // check after "d" would make "a" the oldest entry, and "e" would push out "a" instead of
        // "c".
        const auto keys = [&] {
            QString present;
            for (const QChar k : QStringLiteral("abcdef"))
                if (cache.contains(QString(k))) present.append(k);
            return present;
        };
        cache.insert(QStringLiteral("a"), img, 100);
        cache.insert(QStringLiteral("b"), img, 100);
        cache.insert(QStringLiteral("c"), img, 100);
        // A find counts as a use: it moves "a" behind "b" and "c" in age, which is why "b" is
        // dropped next.
        QVERIFY(cache.find(QStringLiteral("a")));
        cache.insert(QStringLiteral("d"), img, 100); // over the count: b is the least recently used
        QCOMPARE(keys(), QStringLiteral("acd"));
        cache.insert(QStringLiteral("e"), img, 800); // count and cost both: c goes, 1000 fits
        QCOMPARE(keys(), QStringLiteral("ade"));
        QCOMPARE(cache.totalCost(), qsizetype(1000));
        cache.insert(QStringLiteral("f"), img, 1001); // dearer than the whole cache: not kept
        QCOMPARE(keys(), QStringLiteral("ade"));
        // The 800 charged for "e" is given back before 10 is added: 100 for "a", 100 for "d" and
        // 10 make 210.
        cache.insert(QStringLiteral("e"), img, 10); // replacing an entry replaces its cost
        QCOMPARE(cache.totalCost(), qsizetype(210));
        QCOMPARE(cache.count(), qsizetype(3));
    }

    // The picture is red so that its accent differs from the default one, which shows that the
    // accent was taken from the picture. The backdrop is 320x320 though the picture is 64x64, so
    // its size does not follow the source. Without a picture there is no backdrop and the accent
    // falls back to the default.
    void prepareArtworkGivesImageAndLook() {
        fakes::FakeHttpClient http([](const net::Request &) {
            return fakes::FakeHttpClient::response(200, png({64, 64}, Qt::red));
        });
        ImageLoader loader(http, endpoints);
        const ArtworkResult withImage =
            QCoro::waitFor(prepareArtwork(loader, makeSong(9, QStringLiteral("images/9.png")), 640));
        QVERIFY(withImage.image);
        QCOMPARE(withImage.accent, accentOf(*withImage.image));
        QVERIFY(withImage.accent != defaultAccent);
        QVERIFY(withImage.backdrop);
        QCOMPARE(withImage.backdrop->size(), QSize(320, 320));

        const ArtworkResult without = QCoro::waitFor(prepareArtwork(loader, makeSong(10, std::nullopt), 640));
        QVERIFY(!without.image);
        QVERIFY(!without.backdrop);
        QCOMPARE(without.accent, defaultAccent);
    }

    void imageProviderLoadsSongsOfTheStore_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("size");     // empty when the item shows its placeholder
        QTest::addColumn<int>("proxyWidth"); // of the one fetch of song 1; 0 for no fetch
        QTest::newRow("shipped cover, shrunk to the item")
            << QStringLiteral("2/128") << QSize(64, 64) << QSize(64, 64) << 0;
        QTest::newRow("shipped cover on a dense screen")
            << QStringLiteral("2/128") << QSize(256, 256) << QSize(256, 256) << 0;
        QTest::newRow("fetched at full size") << QStringLiteral("1/640") << QSize() << QSize(40, 20) << 640;
        QTest::newRow("width from the item") << QStringLiteral("1") << QSize(96, 48) << QSize(40, 20) << 96;
        QTest::newRow("no image path") << QStringLiteral("3/640") << QSize() << QSize() << 0;
        QTest::newRow("unknown song") << QStringLiteral("99/640") << QSize() << QSize() << 0;
        QTest::newRow("malformed id") << QStringLiteral("one/640") << QSize() << QSize() << 0;
        QTest::newRow("bad size") << QStringLiteral("1/0") << QSize() << QSize() << 0;
    }

    void imageProviderLoadsSongsOfTheStore() {
        QFETCH(QString, id);
        QFETCH(QSize, requested);
        QFETCH(QSize, size);
        QFETCH(int, proxyWidth);
        QTemporaryDir dir;
        ManualClock clock;
        fakes::FakeHttpClient http([](const net::Request &) {
            return fakes::FakeHttpClient::response(200, png({40, 20}));
        });
        VaultAPI api(http, endpoints);
        AppStore store(api, clock, dir.path());
        store.applyCatalog({makeSong(1, QStringLiteral("images/1.png")),
                            makeSong(2, QStringLiteral("images/2.png"), shippedEra),
                            makeSong(3, std::nullopt)},
                           clock.now());
        ImageLoader loader(http, endpoints);
        ArtworkImageProvider provider(store, loader);

        // The caller owns the response it is handed, hence the unique_ptr.
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, requested));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        // The wait needs a signal emitted from now on, so even ids that can be refused at once
        // must report finished later, not while the response is being created.
        QVERIFY(finished.wait(2000));
        QVERIFY(response->errorString().isEmpty());
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        QVERIFY(texture);
        const QImage image = texture->image();
        // A song without a picture is not an error to the provider: the error string stays empty
        // and the texture is one fully transparent pixel.
        if (size.isEmpty()) {
            QCOMPARE(image.size(), QSize(1, 1));
            QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        } else {
            QCOMPARE(image.size(), size);
        }
        // Song 1 is the only song in the table that reaches the network, and since the proxy
        // answers with a picture, its proxy address is the only one expected.
        const QList<QUrl> fetched =
            proxyWidth ? QList<QUrl>{*api.imageProxyURL(store.byId().value(1), proxyWidth)} : QList<QUrl>{};
        QCOMPARE(urlsOf(http), fetched);
    }

    // Through the engine, which asks from its own loading thread.
    void qmlImageItemLoadsThroughProvider() {
        // The pattern matches any warning with text in it, so a QML error or a failed image load
        // fails the test even if the item looks right afterwards.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QTemporaryDir dir;
        ManualClock clock;
        fakes::FakeHttpClient http(offline);
        VaultAPI api(http, endpoints);
        AppStore store(api, clock, dir.path());
        store.applyCatalog({makeSong(2, std::nullopt, shippedEra), makeSong(3, std::nullopt)}, clock.now());
        ImageLoader loader(http, endpoints);
        QQmlEngine engine;
        // The engine takes ownership of the provider. The provider refers to the store and the
        // loader, which are declared before the engine and therefore outlive it.
        engine.addImageProvider(QStringLiteral("artwork"), new ArtworkImageProvider(store, loader));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "Item {\n"
                          "  property alias cover: cover\n"
                          "  property alias none: none\n"
                          "  Image { id: cover; source: \"image://artwork/2/128\"; sourceSize.width: 64 }\n"
                          "  Image { id: none; source: \"image://artwork/3/128\" }\n"
                          "}\n",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *cover = root->property("cover").value<QObject *>();
        auto *none = root->property("none").value<QObject *>();
        // The value of Image.Ready in Qt Quick, compared as a number because the items are reached
        // through plain QObject properties.
        const int ready = 1;
        QTRY_COMPARE(cover->property("status").toInt(), ready);
        // The item's sourceSize of 64 wins over the 128 in the address, so the cover arrives
        // already shrunk.
        QCOMPARE(cover->property("implicitWidth").toDouble(), 64.0);
        QTRY_COMPARE(none->property("status").toInt(), ready);
        // The song without a picture is also ready, not in error, and takes the one-pixel width of
        // the placeholder.
        QCOMPARE(none->property("implicitWidth").toDouble(), 1.0);
        QVERIFY(http.requests().isEmpty());
    }
};

// The QML test creates Image items, which need a GUI application, so the variant without one would
// not do here.
QTEST_MAIN(TestImageLoader)
#include "test_imageloader.moc"
