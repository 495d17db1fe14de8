/*
 * Holds the song of the details sheet and gives its texts, like state and versions to QML. A new
 * store, player or song value runs resolve(), which picks the record, announces it and starts
 * fetch() for the fuller detail. The getters work out their values from m_song and m_detail at
 * each call, so it is the change signals that make the sheet read them again. play(),
 * addToPlaylist() and playVersion() close the sheet before they pass their work on.
 */
#include "screens/details/detailsmodel.h"

#include "catalog/texts.h"
#include "library/library.h"
#include "playback/player.h"
#include "screens/browse/versionrules.h"
#include "screens/details/detailrules.h"
#include "screens/shell/uistate.h"
#include "store/appstore.h"

DetailsModel::DetailsModel(QObject *parent) : QObject(parent) {}

void DetailsModel::setStore(AppStore *store) {
    if (m_store == store) return;
    // Cuts every connection from the old store to this object, so signals added below need no line
    // of their own here.
    if (m_store) disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        connect(m_store, &AppStore::libChanged, this, &DetailsModel::likedChanged);
        connect(m_store, &AppStore::familiesChanged, this, &DetailsModel::versionsChanged);
        // Offline, the versions on this computer change with the downloads.
        connect(m_store, &AppStore::libChanged, this, &DetailsModel::versionsChanged);
    }
    Q_EMIT inputsChanged();
    resolve();
}

void DetailsModel::setPlayer(Player *player) {
    if (m_player == player) return;
    if (m_player) disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    // Only the playing mark in versions() follows the current song. The sheet's own song isn't
    // resolved again, so it stays when the next one starts.
    if (m_player) connect(m_player, &Player::currentChanged, this, &DetailsModel::versionsChanged);
    Q_EMIT inputsChanged();
    resolve();
}

void DetailsModel::setSong(const QVariant &song) {
    if (m_songValue == song) return;
    m_songValue = song;
    Q_EMIT inputsChanged();
    resolve();
}

// The catalog's record of the id in the map. A song the catalog no longer holds (the playing
// one, after a sync dropped it) is still shown: the player's own record when it is that song,
// otherwise what the map itself carries.
void DetailsModel::resolve() {
    // Raised even when no song follows, so that a detail still loading for the song before is
    // dropped: a fetch started at 5 finds 6 and ends.
    ++m_generation;
    m_song.reset();
    m_detail.reset();
    const QVariantMap map = m_songValue.toMap();
    // An empty value gives an empty map and so id 0, which passes every branch below and leaves
    // the sheet without a song.
    const qint64 id = map.value(QStringLiteral("id")).toLongLong();
    // The record is copied, so the sheet keeps it when the catalog is replaced.
    if (m_store && id != 0)
        if (const Song *song = m_store->byId().find(id)) m_song = *song;
    if (!m_song && id != 0 && m_player && m_player->current() && m_player->current()->id() == id)
        m_song = *m_player->current();
    // The last resort needs a title in the map; an id alone makes no song.
    if (!m_song && id != 0 && map.contains(QStringLiteral("title"))) {
        Song song;
        song.setId(id);
        song.setTitle(map.value(QStringLiteral("title")).toString());
        song.setNm(map.value(QStringLiteral("nm")).toString());
        song.setAuthor(map.value(QStringLiteral("author")).toString());
        song.setCat(map.value(QStringLiteral("cat")).toString());
        song.setDur(map.value(QStringLiteral("dur")).toLongLong());
        song.setLyr(map.value(QStringLiteral("lyr")).toBool());
        song.setWt(map.value(QStringLiteral("wt")).toBool());
        if (const QString era = map.value(QStringLiteral("era")).toString(); !era.isEmpty()) {
            song.setEra(era);
            // An era without a known key gets a null one, which is how a song without a canonical
            // era is told elsewhere.
            song.setEraKey(eraKeyFor(presentText(song.era())).value_or(QString()));
        }
        m_song = song;
    }
    // The detail is empty at this point, so the sheet first shows the song's own values.
    Q_EMIT changed();
    Q_EMIT likedChanged();
    Q_EMIT versionsChanged();
    if (m_song) fetch(m_song->id(), m_generation);
}

// Both arguments are taken by value, as the coroutine goes on after resolve() has returned.
QCoro::Task<> DetailsModel::fetch(qint64 id, quint64 generation) {
    QPointer<DetailsModel> self(this);
    QPointer<AppStore> store = m_store;
    auto loading = store->loadDetail(id);
    std::optional<Detail> detail = co_await loading;
    // Nothing comes back or the sheet moved on: the catalog's values stay.
    if (!self || generation != m_generation || !detail) co_return;
    m_detail = std::move(detail);
    // The like state and the versions don't depend on the detail, so their signals aren't sent.
    Q_EMIT changed();
}

QString DetailsModel::subtitle() const {
    return m_song ? details::subtitle(*m_song, m_detail) : QString();
}

QString DetailsModel::alsoKnownAs() const {
    return m_song ? details::alsoKnownAs(*m_song, m_detail).join(QStringLiteral(", ")) : QString();
}

QVariantList DetailsModel::panels() const {
    // One map per panel, { title, rows }, with each row a { label, value } map of its own.
    QVariantList result;
    if (!m_song) return result;
    for (const details::Panel &panel : details::panels(*m_song, m_detail)) {
        QVariantList rows;
        for (const details::PanelRow &row : panel.rows)
            rows.append(QVariantMap{{QStringLiteral("label"), row.label}, {QStringLiteral("value"), row.value}});
        result.append(QVariantMap{{QStringLiteral("title"), panel.title}, {QStringLiteral("rows"), rows}});
    }
    return result;
}

bool DetailsModel::liked() const {
    return m_store && m_song && m_store->lib().likes.contains(m_song->id());
}

void DetailsModel::play() {
    if (!m_song || !m_player) return;
    // Copied before the sheet closes: clearing the details song can come back through setSong()
    // and empty m_song.
    const Song song = *m_song;
    if (m_ui) m_ui->setDetailsSong({});
    m_player->play({song}, 0, QString());
}

void DetailsModel::toggleLike() {
    // Nothing is announced here; likedChanged() follows the store's libChanged.
    if (m_song && m_store) m_store->toggleLike(m_song->id());
}

void DetailsModel::addToPlaylist() {
    if (!m_song || !m_ui) return;
    // Taken before the sheet closes, for the same reason as the copy in play().
    const qint64 id = m_song->id();
    m_ui->setDetailsSong({});
    m_ui->setPlaylistPicker(QVariantList{id});
}

QVariantList DetailsModel::versions() const {
    QVariantList result;
    if (!m_song || !m_store) return result;
    // 0 stands for nothing playing.
    const qint64 playing = m_player && m_player->current() ? m_player->current()->id() : 0;
    // The song itself is left out, as the sheet already shows it, and menuVersionLimit doesn't
    // apply here.
    for (const browse::VersionRow &row : browse::versionRows(*m_store, *m_song, false, playing))
        result.append(QVariantMap{{QStringLiteral("id"), row.id},
                                  {QStringLiteral("title"), row.title},
                                  {QStringLiteral("detail"), row.detail},
                                  {QStringLiteral("duration"), row.duration},
                                  {QStringLiteral("playing"), row.playing}});
    return result;
}

void DetailsModel::playVersion(qint64 id) {
    if (!m_store || !m_player) return;
    // The id came by value, so closing the sheet first can't take it away.
    if (m_ui) m_ui->setDetailsSong({});
    browse::playVersion(*m_store, *m_player, id);
}
