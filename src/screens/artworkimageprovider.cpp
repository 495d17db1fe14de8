#include "screens/artworkimageprovider.h"

#include "store/appstore.h"
#include "playback/artwork/imageloader.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QQuickTextureFactory>
#include <QThread>
#include <algorithm>
#include <cmath>

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

namespace {

constexpr int defaultSize = 640;

// The item's source size, one side alone keeping the aspect ratio. Only ever smaller: the
// item scales up by itself, and a larger copy would cost memory for nothing.
// Rounded here rather than masked in the scene: a row's artwork sits on glass and backdrops
// that a corner mask of one colour could not match.
QImage rounded(const QImage &image, int cornerPermille) {
    if (cornerPermille <= 0 || image.isNull()) return image;
    // The corners are faded pixel by pixel rather than painted: this runs on the thread pool,
    // where a paint engine left inside the image would outlive its thread.
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = out.width(), h = out.height();
    const double radius = std::min(w, h) * cornerPermille / 1000.0;
    const int reach = int(std::ceil(radius));
    for (int y = 0; y < reach && y < h; ++y) {
        for (int x = 0; x < reach && x < w; ++x) {
            const double dx = radius - (x + 0.5), dy = radius - (y + 0.5);
            const double coverage = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
            if (coverage >= 1) continue;
            for (const auto &[px, py] : {std::pair{x, y}, {w - 1 - x, y}, {x, h - 1 - y}, {w - 1 - x, h - 1 - y}}) {
                QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(py));
                const QRgb c = line[px];
                line[px] = qRgba(int(qRed(c) * coverage), int(qGreen(c) * coverage), int(qBlue(c) * coverage),
                                 int(qAlpha(c) * coverage));
            }
        }
    }
    return out;
}

QImage shrunk(const QImage &image, QSize wanted) {
    const int w = wanted.width(), h = wanted.height();
    if (w > 0 && h > 0 && (image.width() > w || image.height() > h))
        return image.scaled(wanted, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    if (w > 0 && h <= 0 && image.width() > w) return image.scaledToWidth(w, Qt::SmoothTransformation);
    if (h > 0 && w <= 0 && image.height() > h) return image.scaledToHeight(h, Qt::SmoothTransformation);
    return image;
}

// Lives on the main thread, where the loader and the store are, whichever thread asked for
// it; the engine reads the result from its own thread once finished is emitted.
class ArtworkImageResponse : public QQuickImageResponse {
public:
    ArtworkImageResponse(QPointer<AppStore> store, QPointer<ImageLoader> loader,
                         std::optional<ArtworkImageProvider::Request> request, QSize requestedSize) {
        QThread *main = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : thread();
        if (thread() != main) moveToThread(main);
        QMetaObject::invokeMethod(
            this,
            [this, store, loader, request, requestedSize] { load(store, loader, request, requestedSize); },
            Qt::QueuedConnection);
    }

    QQuickTextureFactory *textureFactory() const override {
        QMutexLocker lock(&m_mutex);
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

private:
    QCoro::Task<> load(QPointer<AppStore> store, QPointer<ImageLoader> loader,
                       std::optional<ArtworkImageProvider::Request> request, QSize requestedSize) {
        QPointer<ArtworkImageResponse> self(this);
        std::optional<QImage> image;
        if (store && loader && request) {
            // On a dense screen the item asks for more pixels than its size names.
            const int side = std::max(requestedSize.width(), requestedSize.height());
            if (const Song *song = store->byId().find(request->songId))
                image = co_await loader->loadImage(*song, request->size, side);
        }
        if (!self) co_return;
        if (image) {
            // Rows load many covers at once while a list scrolls: keep the scaling off the main
            // thread.
            const int corner = request->cornerPermille;
            auto shrinking = QtConcurrent::run(
                [corner](const QImage &image, QSize wanted) { return rounded(shrunk(image, wanted), corner); }, *image,
                requestedSize);
            image = co_await shrinking;
            if (!self) co_return;
        }
        {
            QMutexLocker lock(&m_mutex);
            if (image && !image->isNull()) {
                m_image = *image;
            } else {
                // Not an error: the engine would log one for every song without artwork.
                m_image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
                m_image.fill(Qt::transparent);
            }
        }
        Q_EMIT finished();
    }

    mutable QMutex m_mutex;
    QImage m_image;
};

} // namespace

QImage roundedCorners(const QImage &image, int cornerPermille) {
    return rounded(image, cornerPermille);
}

ArtworkImageProvider::ArtworkImageProvider(AppStore &store, ImageLoader &loader)
    : m_store(&store), m_loader(&loader) {}

std::optional<ArtworkImageProvider::Request> ArtworkImageProvider::parseId(const QString &id,
                                                                           const QSize &requestedSize) {
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.isEmpty() || parts.size() > 3) return std::nullopt;
    bool ok = false;
    Request request;
    request.songId = parts.at(0).toLongLong(&ok);
    if (!ok) return std::nullopt;
    if (parts.size() >= 2) {
        request.size = parts.at(1).toInt(&ok);
        if (!ok || request.size <= 0) return std::nullopt;
    } else {
        request.size = requestedSize.width() > 0 ? requestedSize.width() : defaultSize;
    }
    if (parts.size() == 3) {
        request.cornerPermille = parts.at(2).toInt(&ok);
        if (!ok || request.cornerPermille < 0 || request.cornerPermille > 500) return std::nullopt;
    }
    return request;
}

QQuickImageResponse *ArtworkImageProvider::requestImageResponse(const QString &id,
                                                                const QSize &requestedSize) {
    return new ArtworkImageResponse(m_store, m_loader, parseId(id, requestedSize), requestedSize);
}
