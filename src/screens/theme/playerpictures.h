#pragma once

// The player's cover and backdrop as image sources. The player holds them as images; QML
// images need addresses, and an address that changes with every new picture, so a view
// reloads instead of showing its cached copy.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickImageProvider>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class Player;

// Serves "image://player/<kind>/<n>" from the pictures PlayerPictures published. Image items
// may ask from their loading threads, so the provider never reads the player itself.
class PlayerImageProvider : public QQuickImageProvider {
public:
    static QString providerName() { return QStringLiteral("player"); }
    PlayerImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

class PlayerPictures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *player READ player WRITE setPlayer NOTIFY playerChanged)
    // Empty while the player has no such picture.
    Q_PROPERTY(QUrl backdrop READ backdrop NOTIFY backdropChanged)
    Q_PROPERTY(QUrl artwork READ artwork NOTIFY artworkChanged)
    // The backdrop's average colour, what the accent must stand out from; invalid with none.
    Q_PROPERTY(QColor tone READ tone NOTIFY backdropChanged)
public:
    using QObject::QObject;
    ~PlayerPictures() override;
    QObject *player() const;
    void setPlayer(QObject *player);
    QUrl backdrop() const { return m_backdrop.url; }
    QUrl artwork() const { return m_artwork.url; }
    QColor tone() const { return m_tone; }

Q_SIGNALS:
    void playerChanged();
    void backdropChanged();
    void artworkChanged();

private:
    struct Slot {
        QString id; // what the provider knows it by; empty when nothing is published
        QUrl url;
    };
    void refresh();
    bool publish(Slot &slot, const char *kind, const QImage &image);

    QPointer<Player> m_player;
    Slot m_backdrop;
    Slot m_artwork;
    QColor m_tone;
};
