#pragma once

// The library tab's tiles and the playlist picker's rows, kept in step with the catalog and
// the library; and the playlist actions both offer.

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("store/appstore.h")
Q_MOC_INCLUDE("screens/shell/uistate.h")

class AppStore;
class UIState;

class LibraryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStore *store READ store WRITE setStore NOTIFY inputsChanged)
    Q_PROPERTY(UIState *ui MEMBER m_ui NOTIFY inputsChanged)
    // [{ key, icon, title, subtitle, playlistId, mosaic: [ids], route (or null) }]
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    // [{ playlistId, name, count, mosaic: [ids] }]
    Q_PROPERTY(QVariantList playlists READ playlists NOTIFY changed)
    // "12 new songs" since the last look at the home; empty when nothing is new.
    Q_PROPERTY(QString newSongs READ newSongs NOTIFY changed)

public:
    explicit LibraryModel(QObject *parent = nullptr);

    AppStore *store() const { return m_store; }
    void setStore(AppStore *store);
    QVariantList tiles() const { return m_tiles; }
    QVariantList playlists() const { return m_playlists; }
    QString newSongs() const { return m_newSongs; }

    // Open the shell's prompt or confirmation for the playlist; an unknown id does nothing.
    Q_INVOKABLE void renamePlaylist(const QString &id) const;
    Q_INVOKABLE void deletePlaylist(const QString &id) const;
    // The "new playlist" prompt, for these song ids (none from the library tab).
    Q_INVOKABLE void newPlaylist(const QVariantList &songIds) const;
    Q_INVOKABLE void addToPlaylist(const QString &id, const QVariantList &songIds) const;

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    void rebuild();

    QPointer<AppStore> m_store;
    QPointer<UIState> m_ui;
    QVariantList m_tiles;
    QVariantList m_playlists;
    QString m_newSongs;
};
