#pragma once

// The one menu of a song, wherever it is shown: its entries as the song, the player and the
// library stand when it opens, and what each entry does.

#include "catalog/song.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <optional>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("store/appstore.h")
Q_MOC_INCLUDE("playback/player.h")
Q_MOC_INCLUDE("playback/sleeptimer.h")
Q_MOC_INCLUDE("screens/browse/songlistmodel.h")
Q_MOC_INCLUDE("screens/shell/uistate.h")

class AppStore;
class Player;
class SleepTimer;
class SongListModel;
class UIState;

class SongMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStore *store MEMBER m_store NOTIFY inputsChanged)
    Q_PROPERTY(Player *player MEMBER m_player NOTIFY inputsChanged)
    Q_PROPERTY(UIState *ui MEMBER m_ui NOTIFY inputsChanged)
    // The list the song is shown in and its row there; without a list, songId names the song
    // and "play" plays it alone.
    Q_PROPERTY(SongListModel *list MEMBER m_list NOTIFY inputsChanged)
    Q_PROPERTY(int row MEMBER m_row NOTIFY inputsChanged)
    Q_PROPERTY(qint64 songId MEMBER m_songId NOTIFY inputsChanged)
    // Set where the menu stands for the playing song (the now-playing screen's): the playing
    // song's menu then offers the sleep timer.
    Q_PROPERTY(SleepTimer *sleepTimer MEMBER m_sleepTimer NOTIFY inputsChanged)
    // [{ key, label, icon, destructive }]; a divider has the key "divider". Read again by
    // refresh(), as the menu opens.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    // The song's versions as the "versions" entry lists them, the playing one checked; made
    // when that entry is chosen, which then asks for them to be shown.
    Q_PROPERTY(QVariantList versionEntries READ versionEntries NOTIFY versionsRequested)

public:
    explicit SongMenu(QObject *parent = nullptr);

    QVariantList entries() const { return m_entries; }
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void trigger(const QString &key);
    QVariantList versionEntries() const { return m_versionEntries; }
    // A choice of the versions menu: a version plays, "allVersions" opens the details sheet.
    Q_INVOKABLE void triggerVersion(const QString &key);

Q_SIGNALS:
    void inputsChanged();
    void entriesChanged();
    // "sleep timer" was chosen: its choices are the screen's to show.
    void sleepTimerRequested();
    void versionsRequested();

private:
    // The song the menu is for and the list it plays from; nothing when neither the list nor
    // the catalog has it.
    struct Target {
        Song song;
        SongSlice items; // empty: the song plays alone
        int index = 0;
        QString label;
        QString removable;
    };
    std::optional<Target> resolve() const;

    QPointer<AppStore> m_store;
    QPointer<Player> m_player;
    QPointer<UIState> m_ui;
    QPointer<SleepTimer> m_sleepTimer;
    QPointer<SongListModel> m_list;
    int m_row = -1;
    qint64 m_songId = 0;
    QVariantList m_entries;
    QVariantList m_versionEntries;
    // What refresh() found: a list may change under an open menu (a counted play moves the
    // history's rows), and the entry chosen must act on the song the menu was opened for.
    std::optional<Target> m_target;
};
