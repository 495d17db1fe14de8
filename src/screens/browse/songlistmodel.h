#pragma once

// A list of songs as a screen draws it: positions into a song list (usually the catalog), never
// copies of the songs, so a page of the whole vault opens without building a row object per
// song. Rows learn of the playing song and of downloads one by one; only a new list resets.

#include "catalog/song.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class AppStore;
class Player;

class SongListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("lists come from the screens' view models")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // Every song the list plays from, which may be more than the rows drawn.
    Q_PROPERTY(int total READ total NOTIFY countChanged)
    // The queue label a row hands the player, and the list's context key.
    Q_PROPERTY(QString label READ label NOTIFY descriptionChanged)
    Q_PROPERTY(QString ctx READ ctx NOTIFY descriptionChanged)
    // The playlist a row may be removed from; empty for none.
    Q_PROPERTY(QString removable READ removable NOTIFY descriptionChanged)

public:
    enum Role {
        SongIdRole = Qt::UserRole + 1,
        NameRole,       // nm
        SubRole,        // the sub line's text
        LyricsMarkRole, // "· lyrics" follows the sub line
        DownloadedRole,
        ProgressRole, // the download's fraction 0-1; negative when none is in flight
        CurrentRole,
        RankRole, // 1-based; 0 for none
        LikedRole,
        NewRole,      // arrived since the user last looked at the home screen
        VersionsRole, // versions the row stands for; 0 for a row of one song
    };
    Q_ENUM(Role)

    // store and player may be null (tests of the list alone): rows then show nothing
    // downloaded and nothing playing.
    SongListModel(AppStore *store, Player *player, QObject *parent = nullptr);
    // Follows another store and player from now on.
    void bind(AppStore *store, Player *player);

    struct Description {
        QString label;
        QString ctx;
        QString removable;
    };
    // Replaces the list. subs, when given, holds each row's own sub line (and turns the
    // lyrics mark off); ranked numbers the rows from 1; rowLimit caps the rows drawn while
    // playing still runs through the whole list.
    void setSongs(SongSlice songs, const Description &description, QStringList subs = {},
                  bool ranked = false, int rowLimit = -1);
    void setSongs(const QList<Song> &songs, const Description &description, QStringList subs = {},
                  bool ranked = false, int rowLimit = -1);

    // How many versions each row stands for, when a list shows a song's versions in one row;
    // empty for none. Set after setSongs, which clears them with a new list.
    void setVersionCounts(const QList<int> &counts);

    const SongSlice &songs() const { return m_songs; }
    int total() const { return int(m_songs.size()); }
    QString label() const { return m_description.label; }
    QString ctx() const { return m_description.ctx; }
    QString removable() const { return m_description.removable; }

    // Tapping a row: the playing song pauses or resumes; another plays this list from it.
    Q_INVOKABLE void play(int row);
    // The list's "play" and "shuffle" buttons: the whole list from its first song in order,
    // or shuffled from a song picked at random. Shuffle is switched to match and kept.
    Q_INVOKABLE void playAll(bool shuffled);
    Q_INVOKABLE qint64 songIdAt(int row) const;
    // The song fields the details sheet and the menu read; empty for a row outside the list.
    Q_INVOKABLE QVariantMap songAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void descriptionChanged();

private:
    // A list that draws exactly as the current one needs no reset (the home shelves are
    // worked out again after every play).
    bool sameRows(const SongSlice &songs, const QStringList &subs, bool ranked, int rows) const;
    void onCurrentChanged();
    void onDownloadsChanged();
    void onLibraryChanged();
    void onWhatsNewChanged();
    // The rows showing the song; built on first need and dropped with the list.
    QList<int> rowsOf(qint64 id) const;
    void tell(const QSet<qint64> &ids, const QList<int> &roles);
    QSet<qint64> downloadedIds() const;

    QList<QMetaObject::Connection> m_connections;
    QPointer<AppStore> m_store;
    QPointer<Player> m_player;
    SongSlice m_songs;
    Description m_description;
    QStringList m_subs;
    QList<int> m_versionCounts;
    bool m_ranked = false;
    int m_rows = 0;

    qint64 m_currentId = 0; // 0: nothing playing
    QHash<qint64, double> m_progress; // what the rows last showed of downloads in flight
    QSet<qint64> m_downloaded;
    QSet<qint64> m_liked;
    QSet<qint64> m_new;
    mutable QHash<qint64, QList<int>> m_rowsById;
    mutable bool m_rowsByIdBuilt = false;
};
