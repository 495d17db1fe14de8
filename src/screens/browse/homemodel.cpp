/*
 * Fills nine song lists, the playlist tiles and three flags from the store for QML to show.
 * Catalog, library and settings signals, a new store and the end of loading all lead to one full
 * pass, which recomputes everything and signals a change only when a flag or the tiles differ.
 * Arrivals also have a shorter path of their own. Nothing is computed until a store is set and the
 * QML component is complete, in whichever order these come.
 */
#include "screens/browse/homemodel.h"

#include "playback/player.h"
#include "screens/browse/browserules.h"
#include "screens/browse/songlistmodel.h"
#include "screens/library/libraryrules.h"
#include "store/appstore.h"
#include "store/whatsnew.h"

// The lists are made once, with no store or player yet, and are owned by this object as their
// parent. The CONSTANT properties rely on these pointers never being replaced; later only bindings
// and contents change.
HomeModel::HomeModel(QObject *parent)
    : QObject(parent), m_arrivals(new SongListModel(nullptr, nullptr, this)),
      m_recent(new SongListModel(nullptr, nullptr, this)),
      m_uploads(new SongListModel(nullptr, nullptr, this)), m_popular(new SongListModel(nullptr, nullptr, this)),
      m_singAlong(new SongListModel(nullptr, nullptr, this)), m_sessions(new SongListModel(nullptr, nullptr, this)),
      m_snippets(new SongListModel(nullptr, nullptr, this)), m_random(new SongListModel(nullptr, nullptr, this)),
      m_top(new SongListModel(nullptr, nullptr, this)) {}

void HomeModel::setStore(AppStore *store) {
    if (m_store == store) return;
    // The connections are kept as handles because a lambda slot cannot be named in a disconnect.
    // Left connected, the former store would go on triggering rebuilds here.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_store = store;
    if (m_store) {
        const auto again = [this] { rebuild(); };
        // The version moves with every catalog install, also one that changes only the fields
        // of the same songs.
        m_connections = {connect(m_store, &AppStore::catalogVersionChanged, this, again),
                         connect(m_store, &AppStore::libChanged, this, again),
                         connect(m_store, &AppStore::settingsChanged, this, again),
                         connect(&m_store->whatsNew(), &WhatsNew::changed, this, [this] { showArrivals(); })};
    }
    // The lists are bound before the change is announced and before rebuild fills them with songs
    // from the new store.
    bindLists();
    Q_EMIT inputsChanged();
    rebuild();
}

void HomeModel::setPlayer(Player *player) {
    if (m_player == player) return;
    m_player = player;
    bindLists();
    Q_EMIT inputsChanged();
}

void HomeModel::bindLists() {
    for (SongListModel *list :
         {m_arrivals, m_recent, m_uploads, m_popular, m_singAlong, m_sessions, m_snippets, m_random, m_top})
        list->bind(m_store, m_player);
}

void HomeModel::componentComplete() {
    m_complete = true;
    rebuild();
}

void HomeModel::rebuild() {
    if (!m_complete || !m_store) return;
    const bool offline = m_store->settings().offlineOnly;
    // The random shelves are drawn from the playable songs, which the offline switch changes.
    // The switch is announced before the store drops its old picks (and a reset of the
    // settings never drops them), so they are dropped here before any are read.
    if (offline != m_offline) m_store->resetPicks();
    const browse::HomeSelections home = browse::homeSelections(*m_store);
    const AppStore::Picks &picks = m_store->pickLists();
    const auto shelf = [](const QString &title) { return SongListModel::Description{title, title, {}}; };

    showArrivals();
    m_recent->setSongs(home.recent, shelf(QStringLiteral("jump back in")));
    m_uploads->setSongs(home.uploads, shelf(QStringLiteral("recently uploaded")));
    m_popular->setSongs(home.popular, shelf(QStringLiteral("popular right now")));
    m_singAlong->setSongs(picks.lyr, shelf(QStringLiteral("sing along")));
    m_sessions->setSongs(home.sessions, shelf(QStringLiteral("studio sessions")));
    m_snippets->setSongs(picks.snippets, shelf(QStringLiteral("snippets")));
    m_random->setSongs(picks.random, shelf(QStringLiteral("something different")));

    // Line i belongs to song i, so both lists are filled in the same loop and in ranked order.
    QList<Song> topSongs;
    QStringList topLines;
    for (const auto &[song, count] : home.top) {
        topSongs.append(song);
        topLines.append(browse::playsLine(count, song.author()));
    }
    m_top->setSongs(topSongs, {QStringLiteral("your most played"), QStringLiteral("top"), {}}, topLines, true);

    QVariantList playlists;
    for (const Playlist &playlist : m_store->lib().playlists) {
        if (playlists.size() == 6) break;
        QVariantList mosaic;
        for (qint64 id : library::playlistMosaic(*m_store, playlist))
            mosaic.append(id);
        playlists.append(QVariantMap{{QStringLiteral("id"), playlist.id},
                                     {QStringLiteral("name"), playlist.name},
                                     {QStringLiteral("mosaic"), mosaic}});
    }

    const bool empty = home.playable.isEmpty();
    const bool showTop = home.top.size() >= 3;
    // The tiles are compared by value, so a pass that yields equal ones stays silent. m_offline
    // also serves the next pass: after a switch from false to true the picks are reset once, true
    // is stored here, and the following pass keeps them.
    if (offline == m_offline && empty == m_empty && showTop == m_showTop && playlists == m_playlists) return;
    m_offline = offline;
    m_empty = empty;
    m_showTop = showTop;
    m_playlists = playlists;
    Q_EMIT changed();
}

// Has its own guard because the arrivals signal comes here directly, without the checks in
// rebuild.
void HomeModel::showArrivals() {
    if (!m_complete || !m_store) return;
    const QString title = QStringLiteral("new in the vault");
    m_arrivals->setSongs(m_store->whatsNew().offered(), {title, title, {}});
}
