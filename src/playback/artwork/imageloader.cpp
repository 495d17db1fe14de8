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
// another's cover.
struct EraCovers {
    QMutex mutex;
    QHash<QString, QImage> byFile;
};

EraCovers &eraCovers() {
    static EraCovers covers;
    return covers;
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

std::optional<QImage> ImageLoader::decodedEraCover(const QString &file) {
    EraCovers &covers = eraCovers();
    QMutexLocker lock(&covers.mutex);
    if (const auto it = covers.byFile.constFind(file); it != covers.byFile.cend()) return *it;
    return std::nullopt;
}

std::optional<QImage> ImageLoader::eraCover(const QString &era) {
    const auto path = eraCoverFile(era);
    if (!path) return std::nullopt;
    if (auto cover = decodedEraCover(*path)) return cover;
    // Decoded without the lock, so covers of different eras decode side by side; two threads
    // decoding the same one at once keep the first.
    QImage cover(*path, "JPG");
    if (cover.isNull()) return std::nullopt;
    EraCovers &covers = eraCovers();
    QMutexLocker lock(&covers.mutex);
    return *covers.byFile.insert(*path, covers.byFile.value(*path, cover));
}

QCoro::Task<std::optional<QImage>> ImageLoader::loadImage(Song song, int size) {
    QPointer<ImageLoader> self(this);
    if (const auto era = coverEra(song)) {
        if (const auto path = eraCoverFile(*era)) {
            if (auto cover = decodedEraCover(*path)) co_return cover;
            // A cover file takes tens of milliseconds to decode: on the pool, once, however many
            // rows of the era ask for it meanwhile.
            auto decoding = m_coverDecodes.value(*path);
            if (!m_coverDecodes.contains(*path)) {
                decoding = QtConcurrent::run([era = *era] { return eraCover(era); });
                m_coverDecodes.insert(*path, decoding);
            }
            auto cover = co_await decoding;
            if (!self) co_return cover;
            m_coverDecodes.remove(*path);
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
        if (auto cover = eraCover(*era)) return cover;
    const auto proxied = m_urls.imageProxyURL(song, size);
    if (!proxied) return std::nullopt;
    if (const QImage *hit = m_cache.find(keyOf(*proxied))) return *hit;
    return std::nullopt;
}
