#pragma once

// The settings page's lines, its four text fields (filled once per page) and what each of its
// switches and buttons does. The lines with a relative time are worked out again each minute.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("store/appstore.h")
Q_MOC_INCLUDE("playback/player.h")

class AppStore;
class Player;

class SettingsPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStore *store READ store WRITE setStore NOTIFY inputsChanged)
    Q_PROPERTY(Player *player MEMBER m_player NOTIFY inputsChanged)

    Q_PROPERTY(bool offlineOnly READ offlineOnly NOTIFY settingsChanged)
    Q_PROPERTY(bool discordEnabled READ discordEnabled NOTIFY settingsChanged)
    // The advanced opt-in: the card through Discord's gateway with the user's token.
    Q_PROPERTY(bool discordUseGateway READ discordUseGateway NOTIFY settingsChanged)
    Q_PROPERTY(bool lastfmEnabled READ lastfmEnabled NOTIFY settingsChanged)
    Q_PROPERTY(QString discordStatus READ discordStatus NOTIFY linesChanged)
    Q_PROPERTY(QString lastfmStatus READ lastfmStatus NOTIFY linesChanged)
    // "n scrobbles waiting", or empty.
    Q_PROPERTY(QString lastfmWaiting READ lastfmWaiting NOTIFY linesChanged)
    Q_PROPERTY(QString catalogLine READ catalogLine NOTIFY linesChanged)
    Q_PROPERTY(QString lyricsLine READ lyricsLine NOTIFY linesChanged)
    // [{ key, label, icon, prominent, enabled }], left to right.
    Q_PROPERTY(QVariantList lastfmButtons READ lastfmButtons NOTIFY linesChanged)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QString sourceLine READ sourceLine CONSTANT)
    // The two notes are styled text: their addresses are links.
    Q_PROPERTY(QString discordNote READ discordNote CONSTANT)
    Q_PROPERTY(QString lastfmNote READ lastfmNote CONSTANT)

    // The text fields; what is typed stays here until a button hands it on.
    Q_PROPERTY(QString dcToken MEMBER m_dcToken NOTIFY fieldsChanged)
    Q_PROPERTY(QString dcAppId MEMBER m_dcAppId NOTIFY fieldsChanged)
    Q_PROPERTY(QString lfKey MEMBER m_lfKey NOTIFY fieldsChanged)
    Q_PROPERTY(QString lfSecret MEMBER m_lfSecret NOTIFY fieldsChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY fieldsChanged)

public:
    explicit SettingsPage(QObject *parent = nullptr);

    AppStore *store() const { return m_store; }
    void setStore(AppStore *store);

    bool offlineOnly() const;
    bool discordEnabled() const;
    bool discordUseGateway() const;
    bool lastfmEnabled() const;
    QString discordStatus() const;
    QString lastfmStatus() const;
    QString lastfmWaiting() const;
    QString catalogLine() const;
    QString lyricsLine() const;
    QVariantList lastfmButtons() const;
    QString versionLine() const;
    QString sourceLine() const;
    QString discordNote() const;
    QString lastfmNote() const;
    bool loaded() const { return m_loaded; }

    // The first time the page shows: the fields from what is stored. Later calls change nothing.
    Q_INVOKABLE void fill();

    Q_INVOKABLE void setOfflineOnly(bool on);
    Q_INVOKABLE void setShuffle(bool on);
    Q_INVOKABLE void setRepeatMode(const QString &mode);
    Q_INVOKABLE void sync();
    Q_INVOKABLE void refreshLyrics();
    Q_INVOKABLE void setDiscordEnabled(bool on);
    Q_INVOKABLE void setDiscordUseGateway(bool on);
    // Stores the fields, then shows what was stored (the default id for an empty one).
    Q_INVOKABLE void saveDiscord();
    Q_INVOKABLE void setLastfmEnabled(bool on);
    // "save", "keys", "disconnect", "approved" or "connect".
    Q_INVOKABLE void lastfmAction(const QString &key);
    // "site", "community", "discordPortal" or "lastfmKeys": asks the view to open it.
    Q_INVOKABLE void openLink(const QString &key);

Q_SIGNALS:
    void inputsChanged();
    void linesChanged();
    void settingsChanged();
    void fieldsChanged();
    // An address for the view to open in the browser (the view decides how, so the tests
    // can stand in for the browser).
    void openRequested(const QUrl &url);

private:
    QString readSecret(const QString &name) const;
    QCoro::Task<> connectLastFM();
    QCoro::Task<> finishLastFM();

    QPointer<AppStore> m_store;
    QPointer<Player> m_player;
    QTimer m_clock;
    QString m_dcToken;
    QString m_dcAppId;
    QString m_lfKey;
    QString m_lfSecret;
    bool m_loaded = false;
    // The versions "all music" leaves out, counted once per catalog.
    mutable int m_apartVersion = -1;
    mutable qint64 m_apart = 0;
};
