#pragma once

// The karaoke panel's rules bound to the screen's lyrics and the player: reloads only when
// the lyrics' generation changes, re-bases its clock only when the player's stamp changes,
// and runs on its own clock in between.

#include "lyrics/karaoke/karaokepanel.h"
#include "lyricssource.h"
#include "playback/player.h"

#include <QPointer>
#include <QtQml/qqml.h>

// The rules' own properties, as the base of the panel's QML type.
struct KaraokePanelForeign {
    Q_GADGET
    QML_FOREIGN(KaraokePanel)
    QML_ANONYMOUS
};

class LyricsPanelModel : public KaraokePanel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LyricsSource *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(Player *player READ player WRITE setPlayer NOTIFY playerChanged)
    // Raised with every layout, so bindings on line positions read them again.
    Q_PROPERTY(int layoutRevision READ layoutRevision NOTIFY layoutChanged)
public:
    explicit LyricsPanelModel(QObject *parent = nullptr);
    LyricsPanelModel(Clock &clock, QObject *parent);

    LyricsSource *source() const { return m_source; }
    void setSource(LyricsSource *source);
    Player *player() const { return m_player; }
    void setPlayer(Player *player);
    int layoutRevision() const { return m_revision; }

Q_SIGNALS:
    void sourceChanged();
    void playerChanged();

private:
    void sync();
    void clockFromPlayer();

    QPointer<LyricsSource> m_source;
    QPointer<Player> m_player;
    int m_generation = -1;
    double m_clockStamp = -1;
    int m_revision = 0;
};
