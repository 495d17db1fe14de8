/*
 * Turns the state of the store, its Last.fm client and its Discord presence into values the
 * settings page can bind to, and carries out the page's switches and buttons. The getters read the
 * store afresh when called and give false or an empty text without one, while setStore() folds
 * many source signals into linesChanged and settingsChanged so that bindings read again. The text
 * fields are separate: fill() loads them once, typing changes only the members, and the save,
 * switch and connect actions hand them to the store. Connecting to Last.fm takes two coroutines,
 * one before and one after the user approves in the browser.
 */
#include "screens/settings/settingspage.h"

#include "catalog/texts.h"
#include "catalog/vaultprofile.h"
#include "integrations/discord/discordpresence.h"
#include "integrations/lastfm/lastfmclient.h"
#include "library/secrets.h"
#include "playback/player.h"
#include "screens/settings/settingsrules.h"
#include "store/appstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>

namespace {

// Whole seconds since the epoch, the scale the rules compare the store's timestamps with.
qint64 now() {
    return QDateTime::currentSecsSinceEpoch();
}

// An unknown key gives an empty address, which openLink() then declines to open.
QString linkFor(const QString &key) {
    const VaultProfile::Links &links = VaultProfile::active().links;
    if (key == QLatin1String("site")) return links.site;
    if (key == QLatin1String("community")) return links.communityInvite;
    if (key == QLatin1String("discordPortal")) return links.discordDeveloperPortal;
    if (key == QLatin1String("lastfmKeys")) return links.lastfmApiAccount;
    return {};
}

// A note with the address written out (without its scheme) as a link to it. The note is styled
// text, so everything around the link is escaped.
QString noteWithLink(const QString &before, const QString &key, const QString &after) {
    const QString url = linkFor(key);
    return before.toHtmlEscaped() + QStringLiteral("<a href=\"") + url.toHtmlEscaped() + QStringLiteral("\">")
         + settings::withoutScheme(url).toHtmlEscaped() + QStringLiteral("</a>") + after.toHtmlEscaped();
}

} // namespace

SettingsPage::SettingsPage(QObject *parent) : QObject(parent) {
    // "synced 5 min ago" moves on while the page is open.
    m_clock.setInterval(60'000);
    // The tick carries no data. It makes the bindings call the getters again, and those take a new
    // now().
    connect(&m_clock, &QTimer::timeout, this, &SettingsPage::linesChanged);
    m_clock.start();
}

void SettingsPage::setStore(AppStore *store) {
    if (m_store == store) return;
    // Without this a replaced store would go on refreshing a page that no longer shows it.
    if (m_store) disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        // The braces need signals of one identical member-pointer type, so a signal with other
        // arguments has to be connected on its own.
        for (auto signal :
             {&AppStore::songsChanged, &AppStore::catalogVersionChanged, &AppStore::fetchedAtChanged,
              &AppStore::lyricsBusyChanged, &AppStore::lyricsProgressChanged, &AppStore::lyricsStatusChanged,
              &AppStore::lyricsErrorChanged})
            connect(m_store, signal, this, &SettingsPage::linesChanged);
        connect(m_store, &AppStore::settingsChanged, this, &SettingsPage::settingsChanged);
        // Connects to the client the store holds at this moment; the same goes for the Discord
        // presence below.
        if (LastFMClient *lastfm = m_store->lastfm())
            for (auto signal : {&LastFMClient::hasKeysChanged, &LastFMClient::connectedChanged,
                                &LastFMClient::pendingTokenChanged, &LastFMClient::busyChanged,
                                &LastFMClient::statusTextChanged, &LastFMClient::waitingChanged})
                connect(lastfm, signal, this, &SettingsPage::linesChanged);
        if (DiscordPresence *discord = m_store->discord())
            connect(discord, &DiscordPresence::statusChanged, this, &SettingsPage::linesChanged);
    }
    // Sent for a null store too, so the bindings fall back to empty lines and switches that are
    // off.
    Q_EMIT inputsChanged();
    Q_EMIT linesChanged();
    Q_EMIT settingsChanged();
}

// The switches read the store's settings, not a copy kept here, so they follow a change made
// elsewhere once settingsChanged arrives.
bool SettingsPage::offlineOnly() const {
    return m_store && m_store->settings().offlineOnly;
}

bool SettingsPage::discordEnabled() const {
    return m_store && m_store->settings().discordEnabled;
}

bool SettingsPage::discordUseGateway() const {
    return m_store && m_store->settings().discordUseGateway;
}

bool SettingsPage::lastfmEnabled() const {
    return m_store && m_store->settings().lastfmEnabled;
}

QString SettingsPage::discordStatus() const {
    const DiscordPresence *discord = m_store ? m_store->discord() : nullptr;
    return discord ? discord->status() : QString();
}

QString SettingsPage::lastfmStatus() const {
    const LastFMClient *lastfm = m_store ? m_store->lastfm() : nullptr;
    return lastfm ? lastfm->statusText() : QString();
}

QString SettingsPage::lastfmWaiting() const {
    const LastFMClient *lastfm = m_store ? m_store->lastfm() : nullptr;
    return lastfm ? lastfm->waitingText() : QString();
}

QString SettingsPage::catalogLine() const {
    if (!m_store) return {};
    // Counting walks the whole song list, and this getter runs again on each minute's tick and
    // each lyrics progress signal. The count is therefore kept until the catalog version differs
    // from the one it was made for.
    if (m_apartVersion != m_store->catalogVersion()) {
        const QList<Song> &songs = m_store->songs();
        m_apart = std::count_if(songs.cbegin(), songs.cend(),
                                [](const Song &song) { return isInstrumentalVariant(song); });
        m_apartVersion = m_store->catalogVersion();
    }
    return settings::catalogLine(m_store->songCount(), m_apart, m_store->fetchedAt(), now());
}

QString SettingsPage::lyricsLine() const {
    if (!m_store) return {};
    const AppStore::LyricsProgress progress = m_store->lyricsProgress();
    return settings::lyricsLine(m_store->lyricsBusy(), progress.n, progress.t, m_store->lyricsStatus(),
                                m_store->lyricsError(), now());
}

QVariantList SettingsPage::lastfmButtons() const {
    const LastFMClient *lastfm = m_store ? m_store->lastfm() : nullptr;
    // Without a client the row is that of a fresh setup: save, get keys and connect.
    const auto buttons = lastfm ? settings::lastfmButtons(lastfm->hasKeys(), lastfm->connected(),
                                                          !lastfm->pendingToken().isEmpty(), lastfm->busy())
                                : settings::lastfmButtons(false, false, false, false);
    // QML reads the entries by name, so each struct becomes a map with the keys the header lists.
    QVariantList result;
    for (const settings::Button &button : buttons)
        result.append(QVariantMap{{QStringLiteral("key"), button.key},
                                  {QStringLiteral("label"), button.label},
                                  {QStringLiteral("icon"), button.icon},
                                  {QStringLiteral("prominent"), button.prominent},
                                  {QStringLiteral("enabled"), button.enabled}});
    return result;
}

QString SettingsPage::versionLine() const {
    return settings::versionLine(QCoreApplication::applicationVersion());
}

QString SettingsPage::sourceLine() const {
    return QStringLiteral("all music and metadata streams from ") + QUrl(linkFor(QStringLiteral("site"))).host()
         + QStringLiteral(", support them if you can");
}

QString SettingsPage::discordNote() const {
    return noteWithLink(QStringLiteral("the application id is optional: open "), QStringLiteral("discordPortal"),
                        QStringLiteral(", make one named Aurelin and paste its id. that name shows as \"listening to\"."));
}

QString SettingsPage::lastfmNote() const {
    return noteWithLink(QStringLiteral("one-time setup: get them at "), QStringLiteral("lastfmKeys"),
                        QStringLiteral(" (any name, no callback needed), paste both, save, then press connect and "
                                       "approve in your browser."));
}

QString SettingsPage::readSecret(const QString &name) const {
    const Secrets *secrets = m_store ? m_store->secrets() : nullptr;
    return secrets ? secrets->readSecret(name) : QString();
}

void SettingsPage::fill() {
    // The flag is set only once a store is there, so a call that comes too early does not use up
    // the single fill. Later calls return here and leave typed text alone.
    if (m_loaded || !m_store) return;
    m_loaded = true;
    m_dcToken = readSecret(QStringLiteral("discord.token"));
    m_dcAppId = m_store->settings().discordAppId;
    if (const LastFMClient *lastfm = m_store->lastfm()) {
        m_lfKey = lastfm->apiKey();
        m_lfSecret = lastfm->secret();
    }
    Q_EMIT fieldsChanged();
}

void SettingsPage::setOfflineOnly(bool on) {
    if (m_store) m_store->setOfflineOnly(on);
}

void SettingsPage::setShuffle(bool on) {
    if (!m_store || !m_player) return;
    m_player->setShuffle(on);
    // Settings are replaced as a whole, so a copy is taken and one field changed, which keeps the
    // others as they are.
    Settings settings = m_store->settings();
    settings.shuffle = on;
    m_store->setSettings(settings);
    m_store->saveSettings();
}

void SettingsPage::setRepeatMode(const QString &mode) {
    if (!m_store || !m_player) return;
    m_player->setRepeatMode(mode);
    Settings settings = m_store->settings();
    // Read back from the player instead of taken from the argument, so the stored mode is the one
    // the player really holds.
    settings.repeatMode = m_player->repeatMode();
    m_store->setSettings(settings);
    m_store->saveSettings();
}

void SettingsPage::sync() {
    if (m_store) m_store->syncCatalog(false);
}

void SettingsPage::refreshLyrics() {
    if (m_store) m_store->refreshLyrics();
}

// The store takes token, id and switch together, so flipping the switch also hands on whatever the
// two fields hold, saved or not. fill() has to run first, or empty fields would be passed.
void SettingsPage::setDiscordEnabled(bool on) {
    if (m_store) m_store->saveDiscord(m_dcToken, m_dcAppId, on);
}

void SettingsPage::setDiscordUseGateway(bool on) {
    if (m_store) m_store->saveDiscord(m_dcToken, m_dcAppId, m_store->settings().discordEnabled, on);
}

void SettingsPage::saveDiscord() {
    if (!m_store) return;
    m_store->saveDiscord(m_dcToken, m_dcAppId, m_store->settings().discordEnabled);
    m_dcToken = readSecret(QStringLiteral("discord.token"));
    m_dcAppId = m_store->settings().discordAppId;
    Q_EMIT fieldsChanged();
}

void SettingsPage::setLastfmEnabled(bool on) {
    if (m_store) m_store->saveLastFM(m_lfKey, m_lfSecret, on);
}

// The keys are those of settings::lastfmButtons(); any other does nothing. The two coroutines are
// not awaited: each runs up to its first suspension, then control returns here and the rest
// follows from the event loop.
void SettingsPage::lastfmAction(const QString &key) {
    if (!m_store) return;
    LastFMClient *lastfm = m_store->lastfm();
    if (key == QLatin1String("save")) {
        m_store->saveLastFM(m_lfKey, m_lfSecret, m_store->settings().lastfmEnabled);
    } else if (key == QLatin1String("keys")) {
        openLink(QStringLiteral("lastfmKeys"));
    } else if (key == QLatin1String("disconnect")) {
        if (lastfm) lastfm->disconnect();
        m_store->syncLastFMUser();
    } else if (key == QLatin1String("approved")) {
        finishLastFM();
    } else if (key == QLatin1String("connect")) {
        connectLastFM();
    }
}

QCoro::Task<> SettingsPage::finishLastFM() {
    // The store may be destroyed during the wait, so a guarded pointer is kept and tested again
    // afterwards. No member is touched after the wait, so the page itself may be gone by then.
    QPointer<AppStore> store = m_store;
    if (!store || !store->lastfm() || store->lastfm()->busy()) co_return;
    auto finishing = store->lastfm()->finishAuth(false);
    co_await finishing;
    if (store) store->syncLastFMUser();
}

QCoro::Task<> SettingsPage::connectLastFM() {
    QPointer<SettingsPage> self(this);
    QPointer<AppStore> store = m_store;
    // A missing client passes here, unlike in finishLastFM(), because it is checked again after
    // the save.
    if (!store || (store->lastfm() && store->lastfm()->busy())) co_return;
    // Saving comes first so that the sign-in starts from the keys now in the fields. If there are
    // still none, the page where they are issued opens instead.
    store->saveLastFM(m_lfKey, m_lfSecret, store->settings().lastfmEnabled);
    if (!store->lastfm() || !store->lastfm()->hasKeys()) {
        openLink(QStringLiteral("lastfmKeys"));
        co_return;
    }
    auto beginning = store->lastfm()->beginAuth();
    const std::optional<QUrl> approval = co_await beginning;
    // Emitting needs the page alive, hence the guard on this object as well as on the store.
    if (self && approval && approval->isValid()) Q_EMIT openRequested(*approval);
}

void SettingsPage::openLink(const QString &key) {
    // An address that does not parse is not opened.
    const QUrl url(linkFor(key), QUrl::StrictMode);
    // An address such as example.org parses as a valid relative URL, so the scheme is tested
    // separately.
    if (url.isValid() && !url.scheme().isEmpty()) Q_EMIT openRequested(url);
}
