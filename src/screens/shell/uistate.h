#pragma once

// What is presented over the tabs, and which tab is selected. Nothing here is stored: every
// launch starts on the first tab with nothing presented.

#include "screens/shell/route.h"

#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class UIState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the application makes the one UIState")
    Q_PROPERTY(bool nowPlaying READ nowPlaying WRITE setNowPlaying NOTIFY nowPlayingChanged)
    Q_PROPERTY(bool lyricsMode READ lyricsMode WRITE setLyricsMode NOTIFY lyricsModeChanged)
    Q_PROPERTY(bool queueSheet READ queueSheet WRITE setQueueSheet NOTIFY queueSheetChanged)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    // The window lays out for a computer's screen: sidebar, transport bar, wider grids. Set by
    // the shell from the window's width; pages read it to pick their measures.
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY wideChanged)
    // A song map (as the player hands out), or null.
    Q_PROPERTY(QVariant detailsSong READ detailsSong WRITE setDetailsSong NOTIFY detailsSongChanged)
    // A list of song ids, or null.
    Q_PROPERTY(QVariant playlistPicker READ playlistPicker WRITE setPlaylistPicker NOTIFY playlistPickerChanged)
    Q_PROPERTY(QVariant newPlaylistFor READ newPlaylistFor WRITE setNewPlaylistFor NOTIFY newPlaylistForChanged)
    // A playlist map { id, name, songs }, or null.
    Q_PROPERTY(QVariant renamePlaylist READ renamePlaylist WRITE setRenamePlaylist NOTIFY renamePlaylistChanged)
    Q_PROPERTY(bool confirmReset READ confirmReset WRITE setConfirmReset NOTIFY confirmResetChanged)
    Q_PROPERTY(QVariant confirmDeletePlaylist READ confirmDeletePlaylist WRITE setConfirmDeletePlaylist
                   NOTIFY confirmDeletePlaylistChanged)

public:
    static constexpr int tabCount = 4;

    using QObject::QObject;

    bool nowPlaying() const { return m_nowPlaying; }
    void setNowPlaying(bool on);
    bool lyricsMode() const { return m_lyricsMode; }
    void setLyricsMode(bool on);
    bool queueSheet() const { return m_queueSheet; }
    void setQueueSheet(bool on);
    int tab() const { return m_tab; }
    // Values outside 0-3 are ignored.
    void setTab(int tab);
    bool wide() const { return m_wide; }
    void setWide(bool on);
    QVariant detailsSong() const { return orNull(m_detailsSong); }
    void setDetailsSong(const QVariant &song);
    QVariant playlistPicker() const { return orNull(m_playlistPicker); }
    void setPlaylistPicker(const QVariant &ids);
    QVariant newPlaylistFor() const { return orNull(m_newPlaylistFor); }
    void setNewPlaylistFor(const QVariant &ids);
    QVariant renamePlaylist() const { return orNull(m_renamePlaylist); }
    void setRenamePlaylist(const QVariant &playlist);
    bool confirmReset() const { return m_confirmReset; }
    void setConfirmReset(bool on);
    QVariant confirmDeletePlaylist() const { return orNull(m_confirmDeletePlaylist); }
    void setConfirmDeletePlaylist(const QVariant &playlist);

    // The song ids of a list-valued field; nothing when the field is empty.
    static std::optional<QList<qint64>> idsOf(const QVariant &value);
    // The playlist id of a playlist-valued field; empty when the field is empty.
    static QString playlistIdOf(const QVariant &value);

    // Asks the shell to open a page on the selected tab's stack; the player and any sheet
    // close first.
    Q_INVOKABLE void push(const Route &route);
    // A click on a tab: selects it, or when it is already selected, asks for its root page.
    Q_INVOKABLE void pickTab(int tab);
    // Asks the shell to close the topmost sheet, prompt or pushed page.
    Q_INVOKABLE void back() { Q_EMIT backRequested(); }

Q_SIGNALS:
    void nowPlayingChanged();
    void lyricsModeChanged();
    void queueSheetChanged();
    void tabChanged();
    void wideChanged();
    void detailsSongChanged();
    void playlistPickerChanged();
    void newPlaylistForChanged();
    void renamePlaylistChanged();
    void confirmResetChanged();
    void confirmDeletePlaylistChanged();
    void routeRequested(const Route &route);
    void backRequested();
    void tabRootRequested(int tab);

private:
    // None reads as null in QML (an invalid value would read as undefined).
    static QVariant orNull(const QVariant &value) { return value.isValid() ? value : QVariant::fromValue(nullptr); }

    bool m_nowPlaying = false;
    bool m_lyricsMode = false;
    bool m_queueSheet = false;
    int m_tab = 0;
    bool m_wide = false;
    QVariant m_detailsSong;
    QVariant m_playlistPicker;
    QVariant m_newPlaylistFor;
    QVariant m_renamePlaylist;
    bool m_confirmReset = false;
    QVariant m_confirmDeletePlaylist;
};
