#pragma once

// Whether one song is liked, kept current as the library changes: the like button of the
// now-playing screen's title row.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("store/appstore.h")

class AppStore;

class SongLike : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(qint64 songId READ songId WRITE setSongId NOTIFY songIdChanged)
    Q_PROPERTY(bool liked READ liked NOTIFY likedChanged)

public:
    using QObject::QObject;

    AppStore *store() const { return m_store; }
    void setStore(AppStore *store);
    qint64 songId() const { return m_songId; }
    void setSongId(qint64 id);
    bool liked() const { return m_liked; }

    Q_INVOKABLE void toggle();

Q_SIGNALS:
    void storeChanged();
    void songIdChanged();
    void likedChanged();

private:
    void refresh();

    QPointer<AppStore> m_store;
    qint64 m_songId = 0;
    bool m_liked = false;
};
