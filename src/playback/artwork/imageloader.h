#pragma once

// The one image loader every artwork view and the player share: a memory cache by URL, one
// fetch per URL however many callers wait for it, downscaling of large images off the main
// thread, and the shipped era covers that stand in for a song's own image.
// Lives on the main thread; its tasks are started and awaited there.

#include "catalog/song.h"
#include "catalog/vaultapi.h"
#include "platform/net/http.h"
#include "playback/artwork/imagecache.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

template <typename T> class QPromise;

class ImageLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int cacheImages = 400;
    static constexpr qsizetype cacheBytes = 120 * 1024 * 1024;
    static constexpr int largeWidth = 1400;     // wider images are reduced...
    static constexpr int thumbnailWidth = 1200; // ...to this width
    static constexpr double timeoutSeconds = 60;
    static const QByteArray userAgent;

    // endpoints builds the image and proxy URLs; http carries the fetches and must outlive
    // the loader.
    ImageLoader(net::HttpClient &http, VaultAPI::Endpoints endpoints, QObject *parent = nullptr);
    ~ImageLoader() override;

    // The process's loader over the shared client and the active profile, created on first
    // use (on the main thread, after the application object).
    static ImageLoader &shared();

    // The image at url: from memory, or from the one fetch in flight for it, or fetched now.
    // Nothing on a transport error or a body that does not decode, whatever the status.
    QCoro::Task<std::optional<QImage>> image(QUrl url);

    // The shipped cover of a canonical era, at least side pixels on its shorter side unless
    // the file is smaller (side 0: the file's own size). Decoded at that size and kept for the
    // process; a smaller ask reuses a larger decode. Never touches the network.
    static std::optional<QImage> eraCover(const QString &era, int side = 0);

    // The song's artwork: its era's shipped cover, else the proxied image at size (a width),
    // else the direct image. side: the pixels it is shown at, when a dense screen needs more
    // than size; only a shipped cover, decoded here, can use it.
    QCoro::Task<std::optional<QImage>> loadImage(Song song, int size, int side = 0);

    // What loadImage would give without loading anything: the era cover or the proxied image
    // already in memory.
    std::optional<QImage> cachedImage(const Song &song, int size) const;

    // Decodes a fetched body and reduces a large image; safe on any thread.
    static std::optional<QImage> decode(const QByteArray &body);

    const ImageCache &cache() const { return m_cache; }

private:
    using Promise = QPromise<std::optional<QImage>>;
    QCoro::Task<> fetch(QString key, QUrl url, std::shared_ptr<Promise> promise);
    static QString keyOf(const QUrl &url);
    // The shipped cover file of a canonical era; nothing when the era has none.
    static std::optional<QString> eraCoverFile(const QString &era);
    // That file's cover when it is decoded already, at least side large; never decodes.
    static std::optional<QImage> decodedEraCover(const QString &file, int side);

    net::HttpClient &m_http;
    VaultAPI m_urls;
    mutable ImageCache m_cache;
    QHash<QString, QFuture<std::optional<QImage>>> m_inflight;
    struct CoverDecode {
        QString file;
        int side = 0;
        friend bool operator==(const CoverDecode &, const CoverDecode &) = default;
        friend size_t qHash(const CoverDecode &key, size_t seed = 0) {
            return qHashMulti(seed, key.file, key.side);
        }
    };
    QHash<CoverDecode, QFuture<std::optional<QImage>>> m_coverDecodes;
};
