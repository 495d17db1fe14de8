#pragma once

// The search tab's "in lyrics" section: the songs whose lyrics hold what was typed, best match
// first, each with the line that holds it and the match marked. A tap plays the song from that
// line and opens the lyrics there.

#include "lyrics/lyricsindex.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <memory>

Q_MOC_INCLUDE("store/appstore.h")
Q_MOC_INCLUDE("playback/player.h")
Q_MOC_INCLUDE("screens/shell/uistate.h")

class AppStore;
class Player;
class UIState;

class LyricHitsModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(AppStore *store READ store WRITE setStore NOTIFY inputsChanged)
    Q_PROPERTY(Player *player READ player WRITE setPlayer NOTIFY inputsChanged)
    Q_PROPERTY(UIState *ui READ ui WRITE setUi NOTIFY inputsChanged)
    Q_PROPERTY(QString q READ q WRITE setQ NOTIFY inputsChanged)
    // The colour the match is drawn in.
    Q_PROPERTY(QColor markColor READ markColor WRITE setMarkColor NOTIFY inputsChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    static constexpr int rowLimit = 50;
    // Seconds past a line's start that playing from it lands on, so the line is surely the one
    // the lyrics show as sung.
    static constexpr double intoTheLine = 0.05;
    // A line whose match starts further in is shown from a word shortly before it.
    static constexpr qsizetype leadBeforeMatch = 28;

    enum Role {
        SongIdRole = Qt::UserRole + 1,
        NameRole,  // the song's display name
        LineRole,  // the line as styled text, the match marked
        TimedRole, // playing starts at the line's time
    };
    Q_ENUM(Role)

    explicit LyricHitsModel(QObject *parent = nullptr);

    AppStore *store() const { return m_store; }
    void setStore(AppStore *store);
    Player *player() const { return m_player; }
    void setPlayer(Player *player);
    UIState *ui() const { return m_ui; }
    void setUi(UIState *ui);
    QString q() const { return m_q; }
    void setQ(const QString &q);
    QColor markColor() const { return m_markColor; }
    void setMarkColor(const QColor &color);

    // Plays the hits from this one, at its line when the line is timed, and opens the lyrics.
    Q_INVOKABLE void play(int row);
    // Where playing the row starts, in seconds; negative for the song's start.
    Q_INVOKABLE double startAt(int row) const;

    // The line as styled text: escaped, the match in the colour, bold; a long lead before the
    // match is cut at a word and begun with "…".
    static QString markedLine(const LyricsIndex::ShownLine &line, const QColor &color);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void inputsChanged();
    void countChanged();

private:
    struct Row {
        qint64 id = 0;
        QString name;
        LyricsIndex::ShownLine line;
        friend bool operator==(const Row &, const Row &) = default;
    };
    void research();
    void rankAgain();

    QPointer<AppStore> m_store;
    QPointer<Player> m_player;
    QPointer<UIState> m_ui;
    QString m_q;
    QColor m_markColor{Qt::white};
    bool m_complete = false;
    QList<Row> m_rows;
    // Made for one index and catalog; online, kept until either changes.
    std::optional<LyricsIndex::Ranking> m_ranking;
    std::shared_ptr<const LyricsIndex::Index> m_rankedIndex;
    QList<QMetaObject::Connection> m_connections;
};
