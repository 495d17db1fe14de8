#pragma once

// Song artwork for QML: "image://artwork/<songId>/<size>" loads the song's artwork through the
// shared image loader at that proxy width, shrunk to the item's source size when one is set.
// A song without artwork (or an unknown id) gets one transparent pixel, so the artwork item's
// placeholder note beneath the image shows through, as it does while the image loads.

#include <QImage>
#include <QPointer>
#include <QQuickAsyncImageProvider>
#include <optional>

class AppStore;
class ImageLoader;

// The image with its corners faded to transparent, the radius in thousandths of its shorter
// side; as it is for 0.
QImage roundedCorners(const QImage &image, int cornerPermille);

class ArtworkImageProvider : public QQuickAsyncImageProvider {
public:
    ArtworkImageProvider(AppStore &store, ImageLoader &loader);

    struct Request {
        qint64 songId = 0;
        int size = 0;
        int cornerPermille = 0; // corner radius as thousandths of the shorter side
    };
    // "<songId>/<size>[/<corner>]"; without a size the requested width stands in, else 640.
    static std::optional<Request> parseId(const QString &id, const QSize &requestedSize);

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    QPointer<AppStore> m_store;
    QPointer<ImageLoader> m_loader;
};
