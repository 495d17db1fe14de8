/*
 * Holds what is presented over the tabs and announces each real change. Setters for script values
 * first bring them to plain variants, then all setters go through assign, which stays silent when
 * nothing changed. The static readers turn the stored variants back into ids for the prompt
 * handlers.
 */
#include "screens/shell/uistate.h"

#include <QJSValue>

namespace {

// Values from QML arrive as script values, lists or maps; undefined and null both mean none.
// Stored as plain lists and maps, so equal values compare equal.
QVariant plain(const QVariant &value) {
    QVariant v = value;
    // Unwrapped before the checks below, since a variant holding an undefined script value is
    // itself valid and would pass as something.
    if (v.metaType() == QMetaType::fromType<QJSValue>()) v = v.value<QJSValue>().toVariant();
    if (!v.isValid() || v.isNull()) return {};
    return v;
}

QVariant idList(const QVariant &value) {
    const QVariant v = plain(value);
    if (!v.isValid()) return {};
    QVariantList ids;
    // Script numbers may arrive as int or double; one integer type for all makes 5 and 5.0 equal,
    // so setting the same ids again emits nothing.
    for (const QVariant &item : v.toList()) ids.append(QVariant::fromValue(item.toLongLong()));
    return ids;
}

template <typename T, typename Signal>
void assign(UIState *self, T &field, const T &value, Signal changed) {
    if (field == value) return;
    // Stored before the signal, so handlers that read the property see the new value.
    field = value;
    Q_EMIT(self->*changed)();
}

} // namespace

void UIState::setNowPlaying(bool on) {
    assign(this, m_nowPlaying, on, &UIState::nowPlayingChanged);
}

void UIState::setLyricsMode(bool on) {
    assign(this, m_lyricsMode, on, &UIState::lyricsModeChanged);
}

void UIState::setQueueSheet(bool on) {
    assign(this, m_queueSheet, on, &UIState::queueSheetChanged);
}

void UIState::setWide(bool on) {
    assign(this, m_wide, on, &UIState::wideChanged);
}

void UIState::setTab(int tab) {
    if (tab < 0 || tab >= tabCount) return;
    assign(this, m_tab, tab, &UIState::tabChanged);
}

void UIState::setDetailsSong(const QVariant &song) {
    assign(this, m_detailsSong, plain(song), &UIState::detailsSongChanged);
}

void UIState::setPlaylistPicker(const QVariant &ids) {
    assign(this, m_playlistPicker, idList(ids), &UIState::playlistPickerChanged);
}

void UIState::setNewPlaylistFor(const QVariant &ids) {
    assign(this, m_newPlaylistFor, idList(ids), &UIState::newPlaylistForChanged);
}

void UIState::setRenamePlaylist(const QVariant &playlist) {
    assign(this, m_renamePlaylist, plain(playlist), &UIState::renamePlaylistChanged);
}

void UIState::setConfirmReset(bool on) {
    assign(this, m_confirmReset, on, &UIState::confirmResetChanged);
}

void UIState::setConfirmDeletePlaylist(const QVariant &playlist) {
    assign(this, m_confirmDeletePlaylist, plain(playlist), &UIState::confirmDeletePlaylistChanged);
}

std::optional<QList<qint64>> UIState::idsOf(const QVariant &value) {
    // Null means closed and gives nothing, while an empty list gives an empty list, so callers can
    // tell the two apart.
    if (value.isNull()) return std::nullopt;
    QList<qint64> ids;
    for (const QVariant &item : value.toList()) ids.append(item.toLongLong());
    return ids;
}

QString UIState::playlistIdOf(const QVariant &value) {
    // Null converts to an empty map, whose missing id reads as an empty string.
    return value.toMap().value(QStringLiteral("id")).toString();
}

void UIState::pickTab(int tab) {
    if (tab < 0 || tab >= tabCount) return;
    // With tab 2 selected, picking 2 asks for its root and leaves the field alone; setTab would
    // say nothing, as the value is unchanged.
    if (tab == m_tab) Q_EMIT tabRootRequested(tab);
    else setTab(tab);
}

void UIState::push(const Route &route) {
    // Checked first, so an invalid route closes nothing.
    if (!route.isValid()) return;
    // The page opens on the tabs, beneath the full-screen player and the sheets: whatever
    // asked for it closes first, or the page would open out of sight.
    setDetailsSong({});
    setPlaylistPicker({});
    setQueueSheet(false);
    setNowPlaying(false);
    // Emitted last, so whoever opens the page finds the player and sheets already closed.
    Q_EMIT routeRequested(route);
}
