#pragma once

// The home screen's selections as lists the screen draws, worked out again whenever the
// catalog, the library or the offline switch changes. A shelf whose songs stay the same is
// left alone, so recording a play does not rebuild the screen.

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("store/appstore.h")
Q_MOC_INCLUDE("playback/player.h")
Q_MOC_INCLUDE("screens/browse/songlistmodel.h")

class AppStore;
class Player;
class SongListModel;

class HomeModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(AppStore *store READ store WRITE setStore NOTIFY inputsChanged)
    Q_PROPERTY(Player *player READ player WRITE setPlayer NOTIFY inputsChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    // Nothing playable: the screen shows its empty state.
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // The ranked list shows from three counted songs on.
    Q_PROPERTY(bool showTop READ showTop NOTIFY changed)
    // The first six playlists: [{ id, name, mosaic: [song ids] }].
    Q_PROPERTY(QVariantList playlists READ playlists NOTIFY changed)
    // The songs that arrived since the last look at the home, newest first.
    Q_PROPERTY(SongListModel *arrivals READ arrivals CONSTANT)
    Q_PROPERTY(SongListModel *recent READ recent CONSTANT)
    Q_PROPERTY(SongListModel *uploads READ uploads CONSTANT)
    Q_PROPERTY(SongListModel *popular READ popular CONSTANT)
    Q_PROPERTY(SongListModel *singAlong READ singAlong CONSTANT)
    Q_PROPERTY(SongListModel *sessions READ sessions CONSTANT)
    Q_PROPERTY(SongListModel *snippets READ snippets CONSTANT)
    Q_PROPERTY(SongListModel *random READ random CONSTANT)
    Q_PROPERTY(SongListModel *top READ top CONSTANT)

public:
    explicit HomeModel(QObject *parent = nullptr);

    AppStore *store() const { return m_store; }
    void setStore(AppStore *store);
    Player *player() const { return m_player; }
    void setPlayer(Player *player);

    bool offline() const { return m_offline; }
    bool empty() const { return m_empty; }
    bool showTop() const { return m_showTop; }
    QVariantList playlists() const { return m_playlists; }
    SongListModel *arrivals() const { return m_arrivals; }
    SongListModel *recent() const { return m_recent; }
    SongListModel *uploads() const { return m_uploads; }
    SongListModel *popular() const { return m_popular; }
    SongListModel *singAlong() const { return m_singAlong; }
    SongListModel *sessions() const { return m_sessions; }
    SongListModel *snippets() const { return m_snippets; }
    SongListModel *random() const { return m_random; }
    SongListModel *top() const { return m_top; }

    // Works the selections out now (the screen calls nothing; the store's signals do).
    void rebuild();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    void bindLists();
    void showArrivals();

    QPointer<AppStore> m_store;
    QPointer<Player> m_player;
    bool m_complete = false;
    bool m_offline = false;
    bool m_empty = true;
    bool m_showTop = false;
    QVariantList m_playlists;
    SongListModel *m_arrivals, *m_recent, *m_uploads, *m_popular, *m_singAlong, *m_sessions, *m_snippets,
        *m_random, *m_top;
    QList<QMetaObject::Connection> m_connections;
};
