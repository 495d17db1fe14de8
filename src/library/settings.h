#pragma once

// The user's settings. Secrets (tokens, session keys) are kept elsewhere, never here.

#include <QByteArray>
#include <QString>
#include <optional>

struct Settings {
    bool offlineOnly = false;
    QString glass = QStringLiteral("full"); // kept for the file's sake; nothing depends on it
    bool shuffle = false;
    QString repeatMode = QStringLiteral("off"); // "off", "all" or "one"
    bool discordEnabled = true;
    QString discordAppId = defaultDiscordAppId();
    // Show the card by signing in to Discord's gateway with the user's token instead of through
    // the desktop app. Against Discord's terms for user accounts, so only on explicit request.
    bool discordUseGateway = false;
    bool lastfmEnabled = true;
    QString lastfmApiKey;
    QString lastfmUser;
    // The listener's level, 0…1, and whether it is muted; the player owns them while it runs.
    double volume = 1.0;
    bool muted = false;

    // The active vault profile's application id.
    static QString defaultDiscordAppId();

    friend bool operator==(const Settings &, const Settings &) = default;
};

// Writes every key.
QByteArray encodeSettings(const Settings &settings);
// Nothing when the bytes are not a JSON object. Otherwise every key that is missing, has the
// wrong type or an unknown value takes its default on its own.
std::optional<Settings> decodeSettings(QByteArrayView bytes, QString *error = nullptr);
