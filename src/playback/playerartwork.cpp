#include "platform/files.h"
#include "playback/artwork/artworklook.h"
#include "playback/artwork/imageloader.h"
#include "playback/player.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace {

// The size the player asks the image proxy for: the now-playing page's.
constexpr int artworkSize = 640;

} // namespace

void Player::setImageLoader(ImageLoader *loader) {
    m_imageLoader = loader;
}

void Player::loadArtwork(const Song &song) {
    const quint64 generation = ++m_artGen;
    setArtwork(QImage());
    setBackdrop(QImage());
    setAccent(defaultAccent);
    m_artUrl.clear();
    if (m_imageLoader) artworkTask(song, generation);
}

QCoro::Task<> Player::artworkTask(Song song, quint64 generation) {
    QPointer<Player> self(this);
    QPointer<ImageLoader> loader = m_imageLoader;
    if (!loader) co_return;
    auto loading = loader->loadImage(song, artworkSize);
    const std::optional<QImage> image = co_await loading;
    if (!self || generation != m_artGen) co_return;
    if (!m_current || m_current->id() != song.id()) co_return;
    if (!image || image->isNull()) {
        publishNowPlaying();
        co_return;
    }
    setArtwork(*image);

    // The look, and the file the desktop's display reads, are made off the main thread.
    const QImage picture = *image;
    const QString path = artworkFilePath(song.id());
    auto saving = QtConcurrent::run([path, picture] {
        if (path.isEmpty()) return false;
        if (QFileInfo::exists(path)) return true;
        // Written whole under its final name, so a display never reads half a cover, even when
        // the same song loads twice at once.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        return buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "JPG", 90) &&
               files::writeAtomically(path, bytes);
    });
    auto looking = lookOf(picture);
    const ArtworkLook look = co_await looking;
    const bool saved = co_await saving;
    if (!self || generation != m_artGen) co_return;
    if (!m_current || m_current->id() != song.id()) co_return;
    setAccent(look.accent);
    setBackdrop(look.backdrop.value_or(QImage()));
    if (saved) m_artUrl = QUrl::fromLocalFile(path);
    publishNowPlaying();
}

QString Player::artworkFilePath(qint64 songId) {
    if (!m_artDir)
        m_artDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/aurelin-art-XXXXXX"));
    if (!m_artDir->isValid()) return {};
    // One name per song, so a display that caches by URL does not keep the previous cover.
    return m_artDir->filePath(QStringLiteral("cover-%1.jpg").arg(songId));
}
