#pragma once

// The search screen's results for the text typed so far: the ranked tracks (the first 200 drawn,
// all of them played from), the eras and playlists whose names match, and whether to show the
// browse grid instead.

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

class SearchModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(AppStore *store READ store WRITE setStore NOTIFY inputsChanged)
    Q_PROPERTY(Player *player READ player WRITE setPlayer NOTIFY inputsChanged)
    Q_PROPERTY(QString q READ q WRITE setQ NOTIFY qChanged)
    // The text has nothing to search for: the browse grid shows.
    Q_PROPERTY(bool browsing READ browsing NOTIFY resultsChanged)
    Q_PROPERTY(bool noResults READ noResults NOTIFY resultsChanged)
    // [{ key, count }], at most 8.
    Q_PROPERTY(QVariantList eras READ eras NOTIFY resultsChanged)
    // [{ id, name, count }], at most 6.
    Q_PROPERTY(QVariantList playlists READ playlists NOTIFY resultsChanged)
    Q_PROPERTY(SongListModel *results READ results CONSTANT)

public:
    explicit SearchModel(QObject *parent = nullptr);

    AppStore *store() const { return m_store; }
    void setStore(AppStore *store);
    Player *player() const { return m_player; }
    void setPlayer(Player *player);
    QString q() const { return m_q; }
    void setQ(const QString &q);

    bool browsing() const { return m_browsing; }
    bool noResults() const { return !m_browsing && m_noResults; }
    QVariantList eras() const { return m_eras; }
    QVariantList playlists() const { return m_playlists; }
    SongListModel *results() const { return m_results; }

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void inputsChanged();
    void qChanged();
    void resultsChanged();

private:
    void research();
    void onLibraryChanged();
    void rematchPlaylists();

    QPointer<AppStore> m_store;
    QPointer<Player> m_player;
    QString m_q;
    bool m_complete = false;
    bool m_browsing = true;
    bool m_noResults = false;
    QVariantList m_eras;
    QVariantList m_playlists;
    SongListModel *m_results;
    QList<QMetaObject::Connection> m_connections;
};
