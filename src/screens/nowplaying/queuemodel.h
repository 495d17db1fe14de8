#pragma once

// The queue sheet's rows: the song now playing, then every queue entry after it, keyed by queue
// index. The player only says that its queue, index or song changed, so each change is worked
// out against the rows last shown and told row by row: an advance removes the row that became
// current, a drag is a move, a removal a removal; only a queue replaced outright resets.

#include "catalog/song.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

Q_MOC_INCLUDE("store/appstore.h")
Q_MOC_INCLUDE("playback/player.h")

class AppStore;
class Player;

class QueueModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Player *player READ player WRITE setPlayer NOTIFY inputsChanged)
    // The catalog the rows are looked up in; the player's own store when not set.
    Q_PROPERTY(AppStore *store READ store WRITE setStore NOTIFY inputsChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(bool hasNowPlaying READ hasNowPlaying NOTIFY countChanged)
    // Rows after the now-playing one.
    Q_PROPERTY(int nextUpCount READ nextUpCount NOTIFY countChanged)
    // The first row of the "next up" section.
    Q_PROPERTY(int firstNextUpRow READ firstNextUpRow NOTIFY countChanged)
    Q_PROPERTY(QString nowPlayingHeading READ nowPlayingHeading CONSTANT)
    Q_PROPERTY(QString nextUpHeading READ nextUpHeading NOTIFY countChanged)

public:
    enum Role {
        SongIdRole = Qt::UserRole + 1,
        NameRole,       // nm
        SubRole,        // author and era
        CurrentRole,    // the now-playing row
        QueueIndexRole, // the entry's index in the player's queue
        SectionRole,    // "now playing" or "next up": the section's key, not its heading
        AvailableRole,  // false for an entry offline mode passes over (not on this computer)
    };
    Q_ENUM(Role)

    explicit QueueModel(QObject *parent = nullptr);

    Player *player() const { return m_player; }
    void setPlayer(Player *player);
    AppStore *store() const { return m_store; }
    void setStore(AppStore *store);

    bool hasNowPlaying() const { return m_hasNow; }
    int nextUpCount() const { return int(m_next.size()); }
    int firstNextUpRow() const { return m_hasNow ? 1 : 0; }
    static QString nowPlayingHeading();
    static QString nextUpSection();
    QString nextUpHeading() const;

    // Plays the row's entry; the now-playing row starts its song again.
    Q_INVOKABLE void jump(int row);
    // Takes a next-up row out of the queue; the now-playing row stays.
    Q_INVOKABLE void remove(int row);
    // Moves a next-up row so that it ends up at toRow (a row of the list as it is now, as a
    // dragged row is dropped). Rows outside "next up" do not move.
    Q_INVOKABLE void move(int fromRow, int toRow);
    Q_INVOKABLE bool isNextUp(int row) const;
    // The queue index a row stands for; -1 outside the list.
    Q_INVOKABLE int queueIndexAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void inputsChanged();
    void countChanged();

private:
    // What the rows show, read from the player in one go.
    struct Snapshot {
        QList<qint64> queue;
        std::optional<Song> now;
        int nowIndex = -1;
        int base = 0; // the queue index of the first next-up entry
        QList<qint64> next;
    };
    Snapshot read() const;
    void rebind();
    void sync();
    void resetTo(Snapshot snapshot);
    // Tells the view about the next-up rows going from what they show to next, from base on.
    void syncNextUp(const QList<qint64> &next, int base);
    const Song *lookup(qint64 id) const;
    void tellNextUp(int from, int to, const QList<int> &roles);

    QPointer<Player> m_player;
    QPointer<AppStore> m_store;
    QList<QMetaObject::Connection> m_connections;

    // The rows as last told to the view.
    QList<qint64> m_queue;
    bool m_hasNow = false;
    std::optional<Song> m_now;
    int m_nowIndex = -1;
    int m_base = 0;
    QList<qint64> m_next;
};
