#include "screens/browse/songmenu.h"

#include "catalog/vaultapi.h"
#include "playback/player.h"
#include "screens/browse/browserules.h"
#include "screens/browse/songlistmodel.h"
#include "screens/shell/uistate.h"
#include "store/appstore.h"

#include <QClipboard>
#include <QGuiApplication>

SongMenu::SongMenu(QObject *parent) : QObject(parent) {
    connect(this, &SongMenu::inputsChanged, this, [this] { m_target.reset(); });
}

std::optional<SongMenu::Target> SongMenu::resolve() const {
    if (m_list && m_row >= 0 && m_row < m_list->total())
        return Target{m_list->songs().at(m_row), m_list->songs(), m_row, m_list->label(), m_list->removable()};
    if (const Song *song = m_store ? m_store->byId().find(m_songId) : nullptr) return Target{*song, {}, 0, {}, {}};
    return std::nullopt;
}

void SongMenu::refresh() {
    m_entries.clear();
    m_target = resolve();
    if (m_target && m_store && m_player) {
        for (const browse::MenuEntry &entry :
             browse::songMenu(*m_store, *m_player, m_target->song, m_target->removable))
            m_entries.append(QVariantMap{{QStringLiteral("key"), entry.key},
                                         {QStringLiteral("label"), entry.label},
                                         {QStringLiteral("icon"), entry.icon},
                                         {QStringLiteral("destructive"), entry.destructive}});
    }
    Q_EMIT entriesChanged();
}

void SongMenu::trigger(const QString &key) {
    // A copy: the entry may change the list the song came from.
    const std::optional<Target> chosen = m_target ? m_target : resolve();
    if (!chosen || !m_store || !m_player) return;
    const Song &target = chosen->song;
    if (key == QLatin1String("play")) {
        browse::playFromMenu(*m_player, target, chosen->items, chosen->index, chosen->label);
    } else if (key == QLatin1String("playNext")) {
        m_player->playNext(target.id());
    } else if (key == QLatin1String("addToQueue")) {
        m_player->addToQueue(target.id());
    } else if (key == QLatin1String("viewQueue")) {
        if (m_ui) {
            m_ui->setNowPlaying(true);
            m_ui->setQueueSheet(true);
        }
    } else if (key == QLatin1String("like")) {
        m_store->toggleLike(target.id());
    } else if (key == QLatin1String("addToPlaylist")) {
        if (m_ui) m_ui->setPlaylistPicker(QVariantList{target.id()});
    } else if (key == QLatin1String("removeFromPlaylist")) {
        if (!chosen->removable.isEmpty()) m_store->removeFromPlaylist(chosen->removable, target.id());
    } else if (key == QLatin1String("removeDownload")) {
        m_store->removeDownload(target.id());
    } else if (key == QLatin1String("download")) {
        m_store->download(target);
    } else if (key == QLatin1String("goToEra")) {
        if (m_ui && !target.eraKey().isNull()) m_ui->push(Route::era(target.eraKey()));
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
