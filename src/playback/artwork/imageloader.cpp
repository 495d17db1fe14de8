#include "playback/artwork/imageloader.h"

#include "catalog/texts.h"
#include "catalog/vaultprofile.h"
#include "platform/net/clients.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

const QByteArray ImageLoader::userAgent = QByteArrayLiteral("Mozilla/5.0 (iPhone) Aurelin");

ImageLoader::ImageLoader(net::HttpClient &http, VaultAPI::Endpoints endpoints, QObject *parent)
    : QObject(parent), m_http(http), m_urls(http, std::move(endpoints)), m_cache(cacheImages, cacheBytes) {}

ImageLoader::~ImageLoader() = default;

ImageLoader &ImageLoader::shared() {
    static QPointer<ImageLoader> loader;
    if (!loader)
        loader =
            new ImageLoader(net::Clients::shared(), VaultAPI::Endpoints::fromProfile(VaultProfile::active()),
                            QCoreApplication::instance());
    return *loader;
}

QString ImageLoader::keyOf(const QUrl &url) {
    return url.toString(QUrl::FullyEncoded);
}

std::optional<QImage> ImageLoader::decode(const QByteArray &body) {
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Some readers leave what a file cut short lacks as whatever the memory held, and call it
    // read: they read into a cleared picture of the declared size instead, so the missing part
    // is black, and the same every time. A picture declaring more than the readers' own
    // allocation limit is left to the reader to refuse, as it would without this.
    QImage image;
    const QSize declared = reader.size();
    const QImage::Format format = reader.imageFormat();
    if (declared.isValid() && !declared.isEmpty() && format != QImage::Format_Invalid) {
        const double bytes =
            double(declared.width()) * declared.height() * QImage::toPixelFormat(format).bitsPerPixel() / 8;
        if (bytes <= double(QImageReader::allocationLimit()) * 1024 * 1024) {
            image = QImage(declared, format);
            if (!image.isNull()) image.fill(0);
        }
    }
    if (!reader.read(&image) || image.isNull()) return std::nullopt;
    if (image.width() > largeWidth) {
        const int height = int(qint64(image.height()) * thumbnailWidth / std::max(image.width(), 1));
        QImage thumbnail = image.scaled(thumbnailWidth, std::max(height, 1), Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation);
        if (!thumbnail.isNull()) image = std::move(thumbnail);
    }
    return image;
}

QCoro::Task<std::optional<QImage>> ImageLoader::image(QUrl url) {
    const QString key = keyOf(url);
    if (const QImage *hit = m_cache.find(key)) co_return *hit;
    QFuture<std::optional<QImage>> future;
    if (const auto running = m_inflight.constFind(key); running != m_inflight.cend()) {
        future = *running;
    } else {
        auto promise = std::make_shared<Promise>();
        promise->start();
        future = promise->future();
        m_inflight.insert(key, future);
        // May finish, and leave m_inflight, before it returns.
        fetch(key, url, promise);
    }
    co_await future;
    co_return future.resultCount() > 0 ? future.result() : std::nullopt;
}

QCoro::Task<> ImageLoader::fetch(QString key, QUrl url, std::shared_ptr<Promise> promise) {
    QPointer<ImageLoader> self(this);
    net::Request request;
    request.url = url;
    request.header(QByteArrayLiteral("User-Agent"), userAgent);
    request.timeoutSeconds = timeoutSeconds;
    const net::Result result = co_await m_http.send(std::move(request));

    std::optional<QImage> image;
    if (const auto *response = std::get_if<net::Response>(&result))
        image = co_await QtConcurrent::run(&ImageLoader::decode, response->body);

    if (self) {
        if (image) {
            // Cost is the decoded size; an image dearer than the whole cache is handed out but not kept.
            m_cache.insert(key, *image, qsizetype(image->width()) * image->height() * 4);
        }
        m_inflight.remove(key);
    }
    promise->addResult(image);
    promise->finish();
}

namespace {

// Decoded covers, keyed by file rather than era, so a profile installed later never gets
// another's cover. Each file keeps its largest decode so far: smaller asks are shrunk from it
// by whoever shows them, a larger one decodes again rather than stretching it. Only one file
// keeps its whole picture: the now-playing page asks for it, and playing through every era
// would otherwise keep every era's whole picture for the run. The one before is let go and
// decoded again at the size the next ask needs.
struct EraCovers {
    struct Kept {
        QImage image;
        bool whole = false; // decoded at the file's own size: enough for every ask
    };
    QMutex mutex;
    QHash<QString, Kept> byFile;
};

EraCovers &eraCovers() {
    static EraCovers covers;
    return covers;
}

int shorterSide(const QImage &image) {
    return std::min(image.width(), image.height());
}

bool coversSide(const EraCovers::Kept &kept, int side) {
    return kept.whole || side <= 0 || shorterSide(kept.image) >= side;
}

} // namespace

std::optional<QString> ImageLoader::eraCoverFile(const QString &era) {
    const VaultProfile &profile = VaultProfile::active();
    const auto slug = profile.eraSlugs.constFind(era);
    if (slug == profile.eraSlugs.cend()) return std::nullopt;
    const QString path = profile.eraCoverPath(*slug);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QImage> ImageLoader::decodedEraCover(const QString &file, int side) {
    EraCovers &covers = eraCovers();
    QMutexLocker lock(&covers.mutex);
    if (const auto it = covers.byFile.constFind(file); it != covers.byFile.cend() && coversSide(*it, side))
        return it->image;
    return std::nullopt;
}

std::optional<QImage> ImageLoader::eraCover(const QString &era, int side) {
    const auto path = eraCoverFile(era);
    if (!path) return std::nullopt;
    if (auto cover = decodedEraCover(*path, side)) return cover;
    // Decoded without the lock, so covers of different eras decode side by side. The reader
    // shrinks while it decodes, which is quicker than shrinking the whole picture afterwards and
    // never holds it.
    QImageReader reader(*path, "JPG");
    const QSize own = reader.size();
    EraCovers::Kept decoded;
    decoded.whole = side <= 0 || !own.isValid() || std::min(own.width(), own.height()) <= side;
    if (!decoded.whole) reader.setScaledSize(own.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    decoded.image = reader.read();
    if (decoded.image.isNull()) return std::nullopt;
    EraCovers &covers = eraCovers();
    QMutexLocker lock(&covers.mutex);
    // Two threads decoding the same file keep the larger picture.
    EraCovers::Kept &kept = covers.byFile[*path];
    if (kept.image.isNull() ||
        (!kept.whole && (decoded.whole || shorterSide(decoded.image) > shorterSide(kept.image))))
        kept = decoded;
    if (kept.whole)
        covers.byFile.removeIf(
            [&path](const auto &entry) { return entry.value().whole && entry.key() != *path; });
    return decoded.image;
}

QCoro::Task<std::optional<QImage>> ImageLoader::loadImage(Song song, int size, int side) {
    QPointer<ImageLoader> self(this);
    if (const auto era = coverEra(song)) {
        if (const auto path = eraCoverFile(*era)) {
            const int wanted = std::max(size, side);
            if (auto cover = decodedEraCover(*path, wanted)) co_return cover;
            // A cover file takes milliseconds to decode: on the pool, once per size, however many
            // rows of the era ask for it meanwhile; a decode under way at least as large serves too.
            std::optional<CoverDecode> joined;
            for (auto it = m_coverDecodes.cbegin(); it != m_coverDecodes.cend(); ++it)
                if (it.key().file == *path && it.key().side >= wanted &&
                    (!joined || it.key().side < joined->side))
                    joined = it.key();
            const CoverDecode key = joined.value_or(CoverDecode{*path, wanted});
            if (!joined)
                m_coverDecodes.insert(
                    key, QtConcurrent::run([era = *era, wanted] { return eraCover(era, wanted); }));
            auto decoding = m_coverDecodes.value(key);
            auto cover = co_await decoding;
            if (!self) co_return cover;
            m_coverDecodes.remove(key);
            if (cover) co_return cover;
        }
    }
    const auto proxied = m_urls.imageProxyURL(song, size);
    if (!proxied) co_return std::nullopt;
    // Awaited tasks are kept in named variables, never awaited as temporaries inside a
    // co_return or a condition: the optimised build mishandles the temporary's lifetime there.
    auto fromProxy = this->image(*proxied);
    auto image = co_await fromProxy;
    if (image) co_return image;
    if (!self) co_return std::nullopt;
    const auto direct = m_urls.imageURL(song);
    if (!direct) co_return std::nullopt;
    auto fromArchive = this->image(*direct);
    auto original = co_await fromArchive;
    co_return original;
}

std::optional<QImage> ImageLoader::cachedImage(const Song &song, int size) const {
    if (const auto era = coverEra(song))
        if (auto cover = eraCover(*era, size)) return cover;
    const auto proxied = m_urls.imageProxyURL(song, size);
    if (!proxied) return std::nullopt;
    if (const QImage *hit = m_cache.find(keyOf(*proxied))) return *hit;
    return std::nullopt;
}
