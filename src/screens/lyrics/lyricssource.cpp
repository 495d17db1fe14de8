/*
 * Ties a lyrics loader and the user's timing nudges to the player's current track. Once both store
 * and player are set, rebuild() makes the two helpers and connects them; track changes then go to
 * the loader, whose change signal makes QML read the lines and offset again. For an object made by
 * QML nothing is built before componentComplete(), while one made in C++ rebuilds on each new
 * store or player.
 */
#include "lyricssource.h"

#include "platform/clock.h"

#include <QVariantMap>
#include <cmath>

namespace {

// A task that ends with no detail, for a load asked for once the store is gone.
QCoro::Task<std::optional<Detail>> noDetail() {
    co_return std::nullopt;
}

} // namespace

LyricsSource::LyricsSource(QObject *parent) : QObject(parent) {}

LyricsSource::~LyricsSource() = default;

void LyricsSource::setStore(AppStore *store) {
    if (m_store == store) return;
    m_store = store;
    Q_EMIT storeChanged();
    rebuild();
}

void LyricsSource::setPlayer(Player *player) {
    if (m_player == player) return;
    if (m_player) disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    Q_EMIT playerChanged();
    rebuild();
}

void LyricsSource::componentComplete() {
    m_complete = true;
    rebuild();
}

void LyricsSource::rebuild() {
    // Made by QML: once, when all its properties are in.
    if (m_inQml && !m_complete) return;
    // Destroying the old helpers also ends their connections. If the store or player is missing,
    // the getters fall back to no lines and offset 0, and the two signals make the view read that.
    m_loader.reset();
    m_nudges.reset();
    if (!m_store || !m_player) {
        Q_EMIT lyricsChanged();
        Q_EMIT offsetChanged();
        return;
    }
    // The loader may call this later, so it holds a guarded pointer, which turns null when the
    // store is destroyed.
    QPointer<AppStore> store = m_store;
    m_loader = std::make_unique<LyricsLoader>(Clock::system(), [store](qint64 id) {
        return store ? store->loadDetail(id) : noDetail();
    });
    m_nudges = std::make_unique<LyricsNudges>(m_store->dataFolder());
    connect(m_store, &AppStore::appDataReset, m_nudges.get(), &LyricsNudges::clear);
    connect(m_loader.get(), &LyricsLoader::changed, this, [this] {
        Q_EMIT lyricsChanged();
        Q_EMIT offsetChanged();
    });
    connect(m_nudges.get(), &LyricsNudges::changed, this, &LyricsSource::offsetChanged);
    connect(m_player, &Player::currentChanged, this, &LyricsSource::trackChanged);
    // The player's signal tells only of later changes, so the track already current is handed over
    // here.
    trackChanged();
}

void LyricsSource::trackChanged() {
    if (!m_loader || !m_player) return;
    m_loader->setTrack(m_player->current());
    // Nudges are kept per track, so the offset can change with the track whether or not the loader
    // reports anything.
    Q_EMIT offsetChanged();
}

std::optional<qint64> LyricsSource::currentId() const {
    if (!m_player || !m_player->current()) return std::nullopt;
    return m_player->current()->id();
}

double LyricsSource::offset() const {
    if (!m_loader) return 0;
    const std::optional<qint64> id = currentId();
    return m_loader->offset() + (m_nudges && id ? m_nudges->seconds(*id) : 0.0);
}

QString LyricsSource::nudgeText(int tenths) {
    // The sign is written apart from the digits because -5 / 10 is 0 and would lose it: -5 gives
    // "lyrics -0.5 s", 12 gives "lyrics +1.2 s" and 0 gives "lyrics +0.0 s".
    return QStringLiteral("lyrics %1%2.%3 s")
        .arg(tenths < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(std::abs(tenths) / 10)
        .arg(std::abs(tenths) % 10);
}

QString LyricsSource::nudgeText() const {
    const std::optional<qint64> id = currentId();
    return nudgeText(m_nudges && id ? m_nudges->tenths(*id) : 0);
}

void LyricsSource::nudge(int steps) {
    const std::optional<qint64> id = currentId();
    if (!m_nudges || !id) return;
    // The nudge store's own change signal tells about the new offset.
    m_nudges->nudge(*id, steps);
    Q_EMIT nudged();
}

QVariantList LyricsSource::itemsList() const {
    QVariantList list;
    for (const LyricItem &item : lyricItems()) {
        QVariantMap map{{QStringLiteral("kind"), item.kind},
                        {QStringLiteral("end"), item.end},
                        {QStringLiteral("text"), item.text}};
        // A line without a start time has no "t" key at all, so it can't be mistaken for one that
        // starts at 0.
        if (item.t) map.insert(QStringLiteral("t"), *item.t);
        list.append(map);
    }
    return list;
}
