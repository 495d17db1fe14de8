#pragma once

// One track list page: the songs its route leads to, the user's filter and order over them
// (kept per list for the run), and the texts and menus of its header and controls.

#include "screens/browse/browserules.h"
#include "screens/shell/route.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("store/appstore.h")
Q_MOC_INCLUDE("playback/player.h")
Q_MOC_INCLUDE("screens/browse/songlistmodel.h")
Q_MOC_INCLUDE("screens/shell/uistate.h")

class AppStore;
class Player;
class SongListModel;
class UIState;

class TrackListModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(AppStore *store READ store WRITE setStore NOTIFY inputsChanged)
    Q_PROPERTY(Player *player READ player WRITE setPlayer NOTIFY inputsChanged)
    Q_PROPERTY(Route route READ route WRITE setRoute NOTIFY inputsChanged)

    Q_PROPERTY(bool missing READ missing NOTIFY pageChanged)
    Q_PROPERTY(QString missingIcon READ missingIcon NOTIFY pageChanged)
    Q_PROPERTY(QString missingTitle READ missingTitle NOTIFY pageChanged)
    Q_PROPERTY(QString title READ title NOTIFY pageChanged)
    // With filters on, the count says how many of the page's songs show.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY shownChanged)
    Q_PROPERTY(bool filtered READ filtered NOTIFY filterChanged)
    Q_PROPERTY(QString ctxKey READ ctxKey NOTIFY pageChanged)
    // "no matches" when the filters hide every song of a page that has some.
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY shownChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY shownChanged)
    Q_PROPERTY(QVariantList mosaic READ mosaic NOTIFY pageChanged)
    Q_PROPERTY(bool hasPlaylistMenu READ hasPlaylistMenu NOTIFY pageChanged)

    Q_PROPERTY(QString q READ q WRITE setQ NOTIFY filterChanged)
    // A canonical era; empty for all eras.
    Q_PROPERTY(QString era READ era WRITE setEra NOTIFY filterChanged)
    Q_PROPERTY(bool lyr READ lyr WRITE setLyr NOTIFY filterChanged)
    // The order's stored text ("newest", ...).
    Q_PROPERTY(QString sort READ sortRaw WRITE setSortRaw NOTIFY filterChanged)
    // The sort button's words: the order's label, or nothing while the list's default holds.
    Q_PROPERTY(QString sortButtonText READ sortButtonText NOTIFY filterChanged)
    // Versions of one song in one row, with their count; kept per list like the filter.
    Q_PROPERTY(bool collapsed READ collapsed WRITE setCollapsed NOTIFY filterChanged)
    // Whether the page holds versions of one song at all, so collapsing would change it.
    Q_PROPERTY(bool canCollapse READ canCollapse NOTIFY shownChanged)
    // [{ key, label, checked }], "all eras" first with an empty key.
    Q_PROPERTY(QVariantList eraMenu READ eraMenu NOTIFY eraMenuChanged)
    // [{ raw, label, checked }] in menu order.
    Q_PROPERTY(QVariantList sortMenu READ sortMenu NOTIFY filterChanged)
    Q_PROPERTY(SongListModel *rows READ rows CONSTANT)

public:
    explicit TrackListModel(QObject *parent = nullptr);

    AppStore *store() const { return m_store; }
    void setStore(AppStore *store);
    Player *player() const { return m_player; }
    void setPlayer(Player *player);
    Route route() const { return m_route; }
    void setRoute(const Route &route);

    bool missing() const { return m_page.missing.has_value(); }
    QString missingIcon() const { return m_page.missing ? m_page.missing->icon : QString(); }
    QString missingTitle() const { return m_page.missing ? m_page.missing->title : QString(); }
    QString title() const { return m_page.title; }
    QString subtitle() const { return browse::shownSubtitle(m_page, m_shown, filtered()); }
    bool filtered() const { return browse::filtersOn(m_filter); }
    QString ctxKey() const { return m_page.ctxKey; }
    QString emptyTitle() const;
    QString emptyText() const;
    QVariantList mosaic() const;
    bool hasPlaylistMenu() const { return m_page.hasPlaylistMenu; }
    const browse::ListPage &page() const { return m_page; }

    QString q() const { return m_filter.q; }
    void setQ(const QString &q);
    QString era() const { return m_filter.era.value_or(QString()); }
    void setEra(const QString &era);
    bool lyr() const { return m_filter.lyr; }
    void setLyr(bool on);
    QString sortRaw() const { return m_filter.sort.rawValue(); }
    void setSortRaw(const QString &raw);
    QString sortButtonText() const;
    bool collapsed() const { return m_collapsed; }
    void setCollapsed(bool on);
    bool canCollapse() const { return m_canCollapse; }
    QVariantList eraMenu() const;
    QVariantList sortMenu() const;
    SongListModel *rows() const { return m_rows; }

    // The playlist page's menu.
    Q_INVOKABLE void downloadAll();
    Q_INVOKABLE void renamePlaylist(UIState *ui) const;
    Q_INVOKABLE void deletePlaylist(UIState *ui) const;
    // Text, era and lyrics filters off at once; the order stays.
    Q_INVOKABLE void clearFilters();

    void classBegin() override {}
    // Builds the page once every input is set; later input changes rebuild it at once.
    void componentComplete() override;

Q_SIGNALS:
    void inputsChanged();
    void pageChanged();
    void filterChanged();
    void eraMenuChanged();
    void shownChanged();

private:
    void rebuildPage();
    void refilter();
    void filterEdited();
    void onLibraryChanged();
    void onFamiliesChanged();
    void onSettingsChanged();
    QVariantMap playlistMap() const;

    QPointer<AppStore> m_store;
    QPointer<Player> m_player;
    Route m_route;
    bool m_complete = false;
    bool m_loadedPrefs = false;
    bool m_offline = false;
    browse::ListPage m_page;
    browse::ListFilter m_filter;
    qsizetype m_shown = 0;
    bool m_collapsed = false;
    bool m_canCollapse = false;
    QList<browse::EraEntry> m_eraMenu;
    SongListModel *m_rows = nullptr;
    QList<QMetaObject::Connection> m_storeConnections;
};
