#include "screens/browse/songmenu.h"

#include "catalog/vaultapi.h"
#include "playback/player.h"
#include "screens/browse/browserules.h"
#include "screens/browse/songlistmodel.h"
#include "screens/shell/uistate.h"
#include "store/appstore.h"

#include <QClipboard>
#include <QGuiApplication>

const Song *SongMenu::song() const {
    if (m_list && m_row >= 0 && m_row < m_list->total()) return &m_list->songs().at(m_row);
    return m_store ? m_store->byId().find(m_songId) : nullptr;
}

void SongMenu::refresh() {
    m_entries.clear();
    const Song *target = song();
    if (target && m_store && m_player) {
        const QString removable = m_list ? m_list->removable() : QString();
        for (const browse::MenuEntry &entry : browse::songMenu(*m_store, *m_player, *target, removable))
            m_entries.append(QVariantMap{{QStringLiteral("key"), entry.key},
                                         {QStringLiteral("label"), entry.label},
                                         {QStringLiteral("icon"), entry.icon},
                                         {QStringLiteral("destructive"), entry.destructive}});
    }
    Q_EMIT entriesChanged();
}

void SongMenu::trigger(const QString &key) {
    const Song *found = song();
    if (!found || !m_store || !m_player) return;
    // The entry may change the list the song came from; keep a copy.
    const Song target = *found;
    if (key == QLatin1String("play")) {
        if (m_list)
            browse::playFromMenu(*m_player, target, m_list->songs(), m_row, m_list->label());
        else
            browse::playFromMenu(*m_player, target, {}, 0, {});
    } else if (key == QLatin1String("playNext")) {
        m_player->playNext(target.id);
    } else if (key == QLatin1String("addToQueue")) {
        m_player->addToQueue(target.id);
    } else if (key == QLatin1String("viewQueue")) {
        if (m_ui) {
            m_ui->setNowPlaying(true);
            m_ui->setQueueSheet(true);
        }
    } else if (key == QLatin1String("like")) {
        m_store->toggleLike(target.id);
    } else if (key == QLatin1String("addToPlaylist")) {
        if (m_ui) m_ui->setPlaylistPicker(QVariantList{target.id});
    } else if (key == QLatin1String("removeFromPlaylist")) {
        if (m_list && !m_list->removable().isEmpty()) m_store->removeFromPlaylist(m_list->removable(), target.id);
    } else if (key == QLatin1String("removeDownload")) {
        m_store->removeDownload(target.id);
    } else if (key == QLatin1String("download")) {
        m_store->download(target);
    } else if (key == QLatin1String("goToEra")) {
        if (m_ui && target.eraKey) m_ui->push(Route::era(*target.eraKey));
    } else if (key == QLatin1String("details")) {
        if (m_ui) m_ui->setDetailsSong(songMap(target));
    } else if (key == QLatin1String("share")) {
        // On a computer the song's address goes to the clipboard, ready to paste anywhere.
        if (const auto url = m_store->api().audioURL(target)) {
            if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(url->toString());
            m_store->showToast(QStringLiteral("link copied"));
        }
    }
}
