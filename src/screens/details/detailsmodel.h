#pragma once

// The details sheet of one song: the catalog's record at once, the archive's detail merged
// over it when it arrives, and the sheet's three actions. Lives as long as the sheet, so
// each opening fetches again.

#include "catalog/detail.h"
#include "catalog/song.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <optional>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("store/appstore.h")
Q_MOC_INCLUDE("playback/player.h")
Q_MOC_INCLUDE("screens/shell/uistate.h")

class AppStore;
class Player;
class UIState;

class DetailsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStore *store READ store WRITE setStore NOTIFY inputsChanged)
    Q_PROPERTY(Player *player READ player WRITE setPlayer NOTIFY inputsChanged)
    Q_PROPERTY(UIState *ui MEMBER m_ui NOTIFY inputsChanged)
    // The song map the sheet was opened with (as the player hands them out).
    Q_PROPERTY(QVariant song READ songValue WRITE setSong NOTIFY inputsChanged)
    Q_PROPERTY(qint64 songId READ songId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // The alternative titles joined with ", "; empty for none.
    Q_PROPERTY(QString alsoKnownAs READ alsoKnownAs NOTIFY changed)
    // [{ title, rows: [{ label, value }] }]
    Q_PROPERTY(QVariantList panels READ panels NOTIFY changed)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY changed)
    Q_PROPERTY(bool liked READ liked NOTIFY likedChanged)
    // The song's other versions: [{ id, title, detail, duration, playing }]; empty for none.
    Q_PROPERTY(QVariantList versions READ versions NOTIFY versionsChanged)

public:
    explicit DetailsModel(QObject *parent = nullptr);

    AppStore *store() const { return m_store; }
    void setStore(AppStore *store);
    Player *player() const { return m_player; }
    void setPlayer(Player *player);
    QVariant songValue() const { return m_songValue; }
    void setSong(const QVariant &song);

    qint64 songId() const { return m_song ? m_song->id() : 0; }
    QString title() const { return m_song ? m_song->title() : QString(); }
    QString subtitle() const;
    QString alsoKnownAs() const;
    QVariantList panels() const;
    bool hasDetail() const { return m_detail.has_value(); }
    bool liked() const;
    QVariantList versions() const;

    // Closes the sheet and plays the song alone.
    Q_INVOKABLE void play();
    Q_INVOKABLE void toggleLike();
    // Closes the sheet and opens the picker for the song.
    Q_INVOKABLE void addToPlaylist();
    // Closes the sheet and plays the version: in place of the playing one of its family, from
    // the same moment, otherwise alone.
    Q_INVOKABLE void playVersion(qint64 id);

Q_SIGNALS:
    void inputsChanged();
    void changed();
    void likedChanged();
    void versionsChanged();

private:
    void resolve();
    QCoro::Task<> fetch(qint64 id, quint64 generation);

    QPointer<AppStore> m_store;
    QPointer<Player> m_player;
    QPointer<UIState> m_ui;
    QVariant m_songValue;
    std::optional<Song> m_song;
    std::optional<Detail> m_detail;
    quint64 m_generation = 0;
};
