/*
 * Feeds the karaoke panel from two QObjects that QML assigns. The source's signals lead to sync,
 * which loads new lyrics, or straight to setOffset; the player's stamp signal leads to
 * clockFromPlayer. Each setter also runs its handler once, since a signal only tells of later
 * changes.
 */
#include "lyricspanelmodel.h"

#include "platform/clock.h"

#include <cmath>

LyricsPanelModel::LyricsPanelModel(QObject *parent) : LyricsPanelModel(Clock::system(), parent) {}

LyricsPanelModel::LyricsPanelModel(Clock &clock, QObject *parent) : KaraokePanel(clock, parent) {
    // Connected first, and Qt calls slots in connection order, so the count is already raised when
    // bindings read it.
    connect(this, &KaraokePanel::layoutChanged, this, [this] { ++m_revision; });
}

void LyricsPanelModel::setSource(LyricsSource *source) {
    if (m_source == source) return;
    if (m_source) disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    // Forgets the old source's generation, as the new one may happen to carry the same number.
    m_generation = -1;
    if (m_source) {
        connect(m_source, &LyricsSource::lyricsChanged, this, &LyricsPanelModel::sync);
        // A new offset is applied alone, without loading the lyrics again.
        connect(m_source, &LyricsSource::offsetChanged, this, [this] {
            if (m_source) setOffset(m_source->offset());
        });
    }
    Q_EMIT sourceChanged();
    sync();
}

void LyricsPanelModel::setPlayer(Player *player) {
    if (m_player == player) return;
    if (m_player) disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    m_clockStamp = -1;
    if (m_player) connect(m_player, &Player::clockStampChanged, this, &LyricsPanelModel::clockFromPlayer);
    Q_EMIT playerChanged();
    clockFromPlayer();
}

void LyricsPanelModel::sync() {
    if (!m_source || m_source->gen() == m_generation) return;
    m_generation = m_source->gen();
    load(m_source->lyricItems(), m_source->timed(), m_source->noteValue(), m_source->offset());
}

void LyricsPanelModel::clockFromPlayer() {
    if (!m_player || m_player->clockStamp() == m_clockStamp) return;
    m_clockStamp = m_player->clockStamp();
    const double position = m_player->livePosition();
    // A live position that is not finite falls back to the player's current time; a negative one
    // such as -0.2 becomes 0.
    const double time = std::isfinite(position) ? std::max(position, 0.0) : m_player->currentTime();
    setClock(m_player->state() == Player::State::Playing && !m_player->isSeeking(), time);
}
