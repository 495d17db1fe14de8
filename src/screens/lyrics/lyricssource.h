#pragma once

// The now-playing screen's lyrics: loaded for whichever track is current, kept while the
// screen lives (so leaving and re-entering lyrics mode does not fetch again), plus the
// user's timing nudge for the track.

#include "lyrics/karaoke/lyricsloader.h"
#include "lyrics/karaoke/lyricsnudges.h"
#include "playback/player.h"
#include "store/appstore.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <memory>

class LyricsSource : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(AppStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(Player *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(int gen READ gen NOTIFY lyricsChanged)
    Q_PROPERTY(QVariantList items READ itemsList NOTIFY lyricsChanged)
    Q_PROPERTY(bool timed READ timed NOTIFY lyricsChanged)
    Q_PROPERTY(QString note READ note NOTIFY lyricsChanged)
    // Seconds subtracted from the playback time: the file's and the archive's offsets plus
    // the user's nudge.
    Q_PROPERTY(double offset READ offset NOTIFY offsetChanged)
    // The nudge as the user reads it: "+" means the lyrics come later.
    Q_PROPERTY(QString nudgeText READ nudgeText NOTIFY offsetChanged)
public:
    explicit LyricsSource(QObject *parent = nullptr);
    ~LyricsSource() override;

    AppStore *store() const { return m_store; }
    void setStore(AppStore *store);
    Player *player() const { return m_player; }
    void setPlayer(Player *player);

    int gen() const { return m_loader ? m_loader->gen() : 0; }
    QVariantList itemsList() const;
    QList<LyricItem> lyricItems() const { return m_loader ? m_loader->items() : QList<LyricItem>{}; }
    bool timed() const { return m_loader && m_loader->timed(); }
    QString note() const { return m_loader ? m_loader->note().value_or(QString()) : QString(); }
    std::optional<QString> noteValue() const { return m_loader ? m_loader->note() : std::nullopt; }
    double offset() const;
    QString nudgeText() const;
    static QString nudgeText(int tenths);

    Q_INVOKABLE void nudgeEarlier() { nudge(-1); }
    Q_INVOKABLE void nudgeLater() { nudge(1); }

    void classBegin() override { m_inQml = true; }
    void componentComplete() override;

Q_SIGNALS:
    void storeChanged();
    void playerChanged();
    void lyricsChanged();
    void offsetChanged();
    // After each nudge, so the panel can show nudgeText for a moment.
    void nudged();

private:
    void rebuild();
    void trackChanged();
    void nudge(int steps);
    std::optional<qint64> currentId() const;

    QPointer<AppStore> m_store;
    QPointer<Player> m_player;
    bool m_inQml = false;
    bool m_complete = false;
    std::unique_ptr<LyricsLoader> m_loader;
    std::unique_ptr<LyricsNudges> m_nudges;
};
