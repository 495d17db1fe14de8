/*
 * Turns the settings into JSON bytes and back. Decoding is forgiving: it starts from the default
 * settings and replaces a field only when the file offers a usable value. Only bytes that do not
 * parse, or a top level that is not an object, give nothing. Key names are spelled out in both
 * directions and must match.
 */
#include "library/settings.h"

#include "catalog/vaultprofile.h"
#include "platform/json.h"

using namespace std::string_view_literals;

// Asks the active profile on each call and keeps no copy.
QString Settings::defaultDiscordAppId() {
    return VaultProfile::active().discordAppId;
}

QByteArray encodeSettings(const Settings &s) {
    json::Writer w;
    w.startObject();
    w.key("offlineOnly"sv).boolean(s.offlineOnly);
    // Written for completeness of the file only; decodeSettings() does not take it back.
    w.key("glass"sv).string(s.glass);
    w.key("shuffle"sv).boolean(s.shuffle);
    w.key("repeatMode"sv).string(s.repeatMode);
    w.key("discordEnabled"sv).boolean(s.discordEnabled);
    w.key("discordAppId"sv).string(s.discordAppId);
    w.key("discordUseGateway"sv).boolean(s.discordUseGateway);
    w.key("lastfmEnabled"sv).boolean(s.lastfmEnabled);
    w.key("lastfmApiKey"sv).string(s.lastfmApiKey);
    w.key("lastfmUser"sv).string(s.lastfmUser);
    w.key("volume"sv).number(s.volume);
    w.key("muted"sv).boolean(s.muted);
    w.endObject();
    return w.bytes();
}

std::optional<Settings> decodeSettings(QByteArrayView bytes, QString *error) {
    const auto document = json::parse(bytes, error);
    if (!document) return std::nullopt;
    json::Object o;
    if (document->root.get(o) != simdjson::SUCCESS) {
        if (error) *error = QStringLiteral("settings: not an object");
        return std::nullopt;
    }

    // Starts out with the defaults, so a field that is absent or out of range costs only itself:
    // {"volume": 1.5, "muted": true} gives muted settings at the default volume, and {} gives the
    // defaults throughout.
    Settings s;
    const auto flag = [&o](std::string_view key, bool &out) {
        if (const auto value = json::boolField(o, key)) out = *value;
    };
    const auto text = [&o](std::string_view key, QString &out) {
        if (const auto value = json::stringField(o, key)) out = *value;
    };
    flag("offlineOnly", s.offlineOnly);
    flag("shuffle", s.shuffle);
    flag("discordEnabled", s.discordEnabled);
    flag("discordUseGateway", s.discordUseGateway);
    flag("lastfmEnabled", s.lastfmEnabled);
    flag("muted", s.muted);
    text("discordAppId", s.discordAppId);
    text("lastfmApiKey", s.lastfmApiKey);
    text("lastfmUser", s.lastfmUser);
    // "glass" is not read: only one style exists, so the default stands whatever the file says.

    if (const auto mode = json::stringField(o, "repeatMode");
        mode == QLatin1String("off") || mode == QLatin1String("all") || mode == QLatin1String("one"))
        s.repeatMode = *mode;
    // A level outside 0…1 was not written by the player; full is what a first run gets too.
    if (const auto level = json::doubleField(o, "volume"); level && *level >= 0 && *level <= 1)
        s.volume = *level;
    return s;
}
