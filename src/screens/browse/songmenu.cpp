/*
 * Builds the entries of a song's menu and carries out the one chosen. refresh() resolves the
 * inputs, a row of a list or else a song id, to a Target and lists what can be done with it.
 * trigger() and triggerVersion() then act on that Target by the entry's key, so the action meets
 * the song the menu was built for. A change of inputs drops the Target, and an action that finds
 * none resolves the inputs afresh.
 */
#include "screens/browse/songmenu.h"

#include "catalog/vaultapi.h"
#include "playback/player.h"
#include "playback/sleeptimer.h"
#include "screens/browse/browserules.h"
#include "screens/browse/songlistmodel.h"
#include "screens/browse/versionrules.h"
#include "screens/shell/uistate.h"
#include "store/appstore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

namespace {

QVariantMap entryMap(const browse::MenuEntry &entry) {
    return {{QStringLiteral("key"), entry.key},
            {QStringLiteral("label"), entry.label},
            {QStringLiteral("icon"), entry.icon},
            {QStringLiteral("destructive"), entry.destructive}};
}

// Each key carries the song's id, as in "version:42", for triggerVersion() to read back. The
// divider and the closing entry appear only when the menu has a label for all versions.
QVariantList versionEntriesOf(const browse::VersionsMenu &menu) {
    QVariantList entries;
    for (const browse::VersionRow &row : menu.shown)
        entries.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("version:") + QString::number(row.id)},
            {QStringLiteral("label"), row.title},
            {QStringLiteral("detail"),
             row.duration.isEmpty() ? row.detail : row.detail + QStringLiteral(" · ") + row.duration},
            {QStringLiteral("checked"), row.playing}});
    if (!menu.allLabel.isEmpty()) {
        entries.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("divider")}});
        entries.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("allVersions")},
                                   {QStringLiteral("label"), menu.allLabel}});
    }
    return entries;
}

} // namespace

SongMenu::SongMenu(QObject *parent) : QObject(parent) {
    // Connected in the constructor, so it runs before slots connected later, and none of those can
    // act on a Target from the old inputs.
    connect(this, &SongMenu::inputsChanged, this, [this] { m_target.reset(); });
}

// A list with a valid row wins over the song id. The row is checked against total(), so songs
// beyond the drawn rows resolve too. A song found by id has no list, label or playlist to be
// removed from.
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
        QList<browse::MenuEntry> menu =
            browse::songMenu(*m_store, *m_player, m_target->song, m_target->removable);
        const bool isCurrent = m_player->current() && m_player->current()->id() == m_target->song.id();
        // The timer is offered only for the song that is current, and only when a timer was given.
        if (m_sleepTimer && isCurrent) {
            // Beside the other ways of steering what plays, after "view queue".
            const auto queue = std::find_if(menu.begin(), menu.end(), [](const browse::MenuEntry &entry) {
                return entry.key == QLatin1String("viewQueue");
            });
            // Without a "viewQueue" entry the timer goes to the top of the menu.
            menu.insert(
                queue == menu.end() ? menu.begin() : queue + 1,
                {QStringLiteral("sleepTimer"), m_sleepTimer->menuLabel(), QStringLiteral("moon.zzz")});
        }
        for (const browse::MenuEntry &entry : menu)
            m_entries.append(entryMap(entry));
        // Opened without a list, the menu is the now-playing screen's.
        if (const auto versions = browse::versionsEntry(*m_store, m_target->song, !m_list)) {
            // Finds the place just before "details". If there is no such entry, the loop stops at
            // the size and the versions entry is added last.
            qsizetype at = 0;
            while (at < m_entries.size() &&
                   m_entries.at(at).toMap().value(QStringLiteral("key")) != QLatin1String("details"))
                ++at;
            m_entries.insert(at, entryMap(*versions));
        }
    }
    // Sent even when nothing resolved, so a view showing the previous song's entries empties.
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
        // Entries that open a screen or sheet through m_ui do nothing without it; the others still
        // work.
        if (m_ui) {
            m_ui->setNowPlaying(true);
            m_ui->setQueueSheet(true);
        }
    } else if (key == QLatin1String("like")) {
        m_store->toggleLike(target.id());
    } else if (key == QLatin1String("addToPlaylist")) {
        if (m_ui) m_ui->setPlaylistPicker(QVariantList{target.id()});
    } else if (key == QLatin1String("removeFromPlaylist")) {
        // An empty removable means the song was not reached through a playlist, so there is
        // nothing to remove it from.
        if (!chosen->removable.isEmpty()) m_store->removeFromPlaylist(chosen->removable, target.id());
    } else if (key == QLatin1String("removeDownload")) {
        m_store->removeDownload(target.id());
    } else if (key == QLatin1String("download")) {
        m_store->download(target);
    } else if (key == QLatin1String("goToEra")) {
        if (m_ui && !target.eraKey().isNull()) m_ui->push(Route::era(target.eraKey()));
    } else if (key == QLatin1String("versions")) {
        // Worked out when asked for, so the playing version is marked as of now, and stored before
        // the signal so that its listener reads the new entries.
        m_versionEntries = versionEntriesOf(browse::versionsMenu(*m_store, *m_player, target));
        Q_EMIT versionsRequested();
    } else if (key == QLatin1String("details")) {
        if (m_ui) m_ui->setDetailsSong(songMap(target));
    } else if (key == QLatin1String("sleepTimer")) {
        Q_EMIT sleepTimerRequested();
    } else if (key == QLatin1String("share")) {
        // On a computer the song's address goes to the clipboard, ready to paste anywhere.
        if (const auto url = m_store->api().audioURL(target)) {
            if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(url->toString());
            m_store->showToast(QStringLiteral("link copied"));
        }
    }
}

// Takes keys made by versionEntriesOf(). The "divider" key matches neither branch and does
// nothing.
void SongMenu::triggerVersion(const QString &key) {
    const std::optional<Target> chosen = m_target ? m_target : resolve();
    if (!chosen || !m_store || !m_player) return;
    if (key == QLatin1String("allVersions")) {
        if (m_ui) m_ui->setDetailsSong(songMap(chosen->song));
    } else if (key.startsWith(QLatin1String("version:"))) {
        // The prefix "version:" is eight characters long, so "version:42" leaves "42", which
        // becomes the id to play.
        browse::playVersion(*m_store, *m_player, key.mid(8).toLongLong());
    }
}
