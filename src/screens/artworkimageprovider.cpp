#include "screens/artworkimageprovider.h"

#include "catalog/appstore.h"
#include "playback/artwork/imageloader.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QQuickTextureFactory>
#include <QThread>

#include <QCoro/QCoroTask>

namespace {

constexpr int defaultSize = 640;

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
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }

    QString errorString() const override {
        QMutexLocker lock(&m_mutex);
        return m_error;
    }

private:
    QCoro::Task<> load(QPointer<AppStore> store, QPointer<ImageLoader> loader,
                       std::optional<ArtworkImageProvider::Request> request, QSize requestedSize) {
        QPointer<ArtworkImageResponse> self(this);
        std::optional<QImage> image;
        if (store && loader && request) {
            if (const Song *song = store->byId().find(request->songId))
                image = co_await loader->loadImage(*song, request->size);
        }
        if (!self) co_return;
        // Only shrink: the item scales up itself, and a larger copy would cost memory for nothing.
        if (image && requestedSize.isValid() && !requestedSize.isEmpty() &&
            (image->width() > requestedSize.width() || image->height() > requestedSize.height()))
            image = image->scaled(requestedSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        {
            QMutexLocker lock(&m_mutex);
            if (image && !image->isNull())
                m_image = *image;
            else
                m_error = QStringLiteral("no artwork");
        }
        Q_EMIT finished();
    }

    mutable QMutex m_mutex;
    QImage m_image;
    QString m_error;
};

} // namespace

ArtworkImageProvider::ArtworkImageProvider(AppStore &store, ImageLoader &loader)
    : m_store(&store), m_loader(&loader) {}

std::optional<ArtworkImageProvider::Request> ArtworkImageProvider::parseId(const QString &id,
                                                                           const QSize &requestedSize) {
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.isEmpty() || parts.size() > 2) return std::nullopt;
    bool ok = false;
    Request request;
    request.songId = parts.at(0).toLongLong(&ok);
    if (!ok) return std::nullopt;
    if (parts.size() == 2) {
        request.size = parts.at(1).toInt(&ok);
        if (!ok || request.size <= 0) return std::nullopt;
    } else {
        request.size = requestedSize.width() > 0 ? requestedSize.width() : defaultSize;
    }
    return request;
}

QQuickImageResponse *ArtworkImageProvider::requestImageResponse(const QString &id,
                                                                const QSize &requestedSize) {
    return new ArtworkImageResponse(m_store, m_loader, parseId(id, requestedSize), requestedSize);
}
