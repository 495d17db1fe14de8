/*
 * Caches whether the song is among the store's likes: a new store, a new id and a library change
 * all lead to refresh, which signals only when the answer differs.
 */
#include "songlike.h"

#include "store/appstore.h"

void SongLike::setStore(AppStore *store) {
    if (m_store == store) return;
    // Otherwise the old store's changes would still call refresh.
    if (m_store) disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) connect(m_store, &AppStore::libChanged, this, &SongLike::refresh);
    Q_EMIT storeChanged();
    refresh();
}

void SongLike::setSongId(qint64 id) {
    if (m_songId == id) return;
    m_songId = id;
    Q_EMIT songIdChanged();
    refresh();
}

void SongLike::toggle() {
    if (m_store && m_songId > 0) m_store->toggleLike(m_songId);
}

void SongLike::refresh() {
    const bool liked = m_store && m_songId > 0 && m_store->lib().likes.contains(m_songId);
    if (liked == m_liked) return;
    m_liked = liked;
    Q_EMIT likedChanged();
}
