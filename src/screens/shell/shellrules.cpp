/*
 * Turns what the shell's prompts hold into store calls, and picks the texts and retry rule of the
 * splash screen. QML calls the Shell methods with plain QObject pointers, which are cast and
 * passed on to the free functions. Each of those reads its target from UIState first and clears
 * that field last, because the field is both the prompt's target and what keeps it open.
 */
#include "screens/shell/shellrules.h"

#include "catalog/formatting.h"
#include "catalog/texts.h"
#include "screens/shell/uistate.h"
#include "screens/theme/trackcount.h"
#include "store/appstore.h"

namespace shell {

QString newPlaylistName(const QString &text, int existingPlaylists) {
    const QString name = trimSpacesAndTabs(text);
    if (!name.isEmpty()) return name;
    // Only the count matters: with 3 playlists, blank text gives "my playlist #4", whatever the
    // others are called.
    return QStringLiteral("my playlist #") + QString::number(existingPlaylists + 1);
}

std::optional<QString> renamedPlaylistName(const QString &text) {
    const QString name = trimSpacesAndTabs(text);
    if (name.isEmpty()) return std::nullopt;
    return name;
}

QString splashStatus(const QString &loadError, int songCount, int loadProgress) {
    // An error shows only while there are no songs; with some loaded, the line goes on to report
    // progress.
    if (!loadError.isEmpty() && songCount == 0)
        return QStringLiteral("could not reach the vault. check your connection\u2026");
    if (loadProgress < 1) return QStringLiteral("opening the vault\u2026");
    return QStringLiteral("loading the vault\u2026 ") + screens::trackCount(loadProgress);
}

bool splashOffersRetry(const QString &loadError, bool loading) {
    return !loadError.isEmpty() && !loading;
}

void createPlaylistFromPrompt(AppStore &store, UIState &ui, const QString &text) {
    // An empty list still counts as an open prompt and makes a playlist without songs; only null
    // stops here.
    const auto ids = UIState::idsOf(ui.newPlaylistFor());
    if (!ids) return; // the prompt is already gone
    const Playlist playlist =
        store.createPlaylist(newPlaylistName(text, int(store.lib().playlists.size())), *ids);
    store.showToast(QStringLiteral("created ") + playlist.name, QStringLiteral("ok"));
    ui.setNewPlaylistFor({});
}

void renamePlaylistFromPrompt(AppStore &store, UIState &ui, const QString &text) {
    const QString id = UIState::playlistIdOf(ui.renamePlaylist());
    if (const auto name = renamedPlaylistName(text); name && !id.isEmpty()) store.renamePlaylist(id, *name);
    ui.setRenamePlaylist({});
}

void deletePlaylistFromConfirmation(AppStore &store, UIState &ui) {
    const QString id = UIState::playlistIdOf(ui.confirmDeletePlaylist());
    QString name;
    bool found = false;
    // The name is copied out now because the toast needs it after the playlist is deleted. An id
    // that matches nothing leaves the store alone and shows no toast.
    for (const Playlist &playlist : store.lib().playlists)
        if (playlist.id == id) {
            name = playlist.name;
            found = true;
            break;
        }
    if (found) {
        store.deletePlaylist(id);
        // Deleted from its own page, the page closes: the toast says where it went.
        store.showToast(QStringLiteral("deleted ") + name, QStringLiteral("ok"));
    }
    ui.setConfirmDeletePlaylist({});
}

} // namespace shell

namespace {

// qobject_cast gives null for a null pointer or another type, and then the action is skipped
// silently.
template <typename Action>
void withBoth(QObject *store, QObject *ui, Action action) {
    auto *s = qobject_cast<AppStore *>(store);
    auto *u = qobject_cast<UIState *>(ui);
    if (s && u) action(*s, *u);
}

} // namespace

void Shell::createPlaylist(QObject *store, QObject *ui, const QString &text) const {
    withBoth(store, ui, [&](AppStore &s, UIState &u) { shell::createPlaylistFromPrompt(s, u, text); });
}

void Shell::renamePlaylist(QObject *store, QObject *ui, const QString &text) const {
    withBoth(store, ui, [&](AppStore &s, UIState &u) { shell::renamePlaylistFromPrompt(s, u, text); });
}

void Shell::deletePlaylist(QObject *store, QObject *ui) const {
    withBoth(store, ui, [](AppStore &s, UIState &u) { shell::deletePlaylistFromConfirmation(s, u); });
}
