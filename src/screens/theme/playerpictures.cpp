/*
 * Publishes a player's backdrop and artwork under ids that change with each new picture, and
 * serves them to QML by id. PlayerPictures writes to a shelf shared by the whole process;
 * PlayerImageProvider reads from it, possibly on another thread. One mutex guards that shelf, and
 * each side holds it just for the map work. Change signals go out after the lock is released, so a
 * handler may request an image at once.
 */
#include "screens/theme/playerpictures.h"

#include "playback/player.h"
#include "screens/artworkimageprovider.h"
#include "screens/theme/accentlook.h"

#include <QAtomicInteger>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>

namespace {

// Published pictures by id, shared with the image threads.
struct Shelf {
    QMutex lock;
    QHash<QString, QImage> images;
};

Shelf &shelf() {
    static Shelf instance;
    return instance;
}

QImage transparentPixel() {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

PlayerImageProvider::PlayerImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage PlayerImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    // "<kind>/<n>", or "<kind>/<n>/<corner>" for a square cut rounded as the artwork views
    // round the archive's covers (the corner in thousandths of the side).
    const QStringList parts = id.split(QLatin1Char('/'));
    bool cornered = false;
    // A corner that isn't a number leaves cornered false, and the picture is served uncut.
    const int corner = parts.size() == 3 ? parts.at(2).toInt(&cornered) : 0;
    const QString key = parts.size() == 3 ? parts.at(0) + QLatin1Char('/') + parts.at(1) : id;
    QImage image;
    {
        QMutexLocker locker(&shelf().lock);
        // Copying a QImage shares its pixels, so the lock is brief and the scaling below runs
        // without it. The copy stays valid if the shelf drops the picture.
        image = shelf().images.value(key);
    }
    // A picture replaced meanwhile answers a see-through pixel, not an error the engine logs.
    if (image.isNull()) {
        image = transparentPixel();
    } else if (cornered) {
        const int side = requestedSize.isValid() && !requestedSize.isEmpty()
                             ? std::max(requestedSize.width(), requestedSize.height())
                             : std::min(image.width(), image.height());
        // Fills the square, then cuts the middle: 1600x900 at side 300 scales to 533x300, and the
        // cut starts at x = 116.
        image = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        image = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
        image = roundedCorners(image, std::clamp(corner, 0, 500));
    } else if (requestedSize.isValid() && !requestedSize.isEmpty()) {
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (size) *size = image.size();
    return image;
}

PlayerPictures::~PlayerPictures() {
    QMutexLocker locker(&shelf().lock);
    // An empty slot's id isn't on the shelf, so removing it does nothing.
    shelf().images.remove(m_backdrop.id);
    shelf().images.remove(m_artwork.id);
}

QObject *PlayerPictures::player() const {
    return m_player;
}

void PlayerPictures::setPlayer(QObject *player) {
    // Anything that isn't a Player becomes null here, and the refresh below then withdraws both
    // pictures.
    auto *p = qobject_cast<Player *>(player);
    if (p == m_player) return;
    if (m_player) disconnect(m_player, nullptr, this, nullptr);
    m_player = p;
    if (m_player) {
        connect(m_player, &Player::backdropChanged, this, &PlayerPictures::refresh);
        connect(m_player, &Player::artworkChanged, this, &PlayerPictures::refresh);
    }
    refresh();
    Q_EMIT playerChanged();
}

void PlayerPictures::refresh() {
    const QImage backdrop = m_player ? m_player->backdrop() : QImage();
    if (publish(m_backdrop, "backdrop", backdrop)) {
        // Set before the signal, because tone shares backdropChanged and is read again on it.
        m_tone = AccentLook::toneOf(backdrop);
        Q_EMIT backdropChanged();
    }
    if (publish(m_artwork, "artwork", m_player ? m_player->artwork() : QImage())) Q_EMIT artworkChanged();
}

bool PlayerPictures::publish(Slot &slot, const char *kind, const QImage &image) {
    // Shared by all instances and both kinds, so ids don't collide: a first refresh with both
    // pictures gives "backdrop/1" and "artwork/2".
    static QAtomicInteger<quint64> counter;
    QMutexLocker locker(&shelf().lock);
    const QImage shown = slot.id.isEmpty() ? QImage() : shelf().images.value(slot.id);
    // Copies of one QImage share a cache key, so a repeated signal for the same picture keeps its
    // address and causes no reload.
    if (shown.cacheKey() == image.cacheKey() && shown.isNull() == image.isNull()) return false;
    shelf().images.remove(slot.id);
    if (image.isNull()) {
        // Clears the address along with the id, so the property reads empty.
        slot = {};
        return true;
    }
    slot.id = QLatin1String(kind) + QLatin1Char('/') + QString::number(++counter);
    shelf().images.insert(slot.id, image);
    slot.url = QUrl(QStringLiteral("image://player/") + slot.id);
    return true;
}
