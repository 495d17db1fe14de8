#pragma once

// What the listening card shows, and the wire formats: the gateway frames the client sends,
// the activity object inside a presence update or a desktop-app command, and the reading of
// incoming gateway frames.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

struct DiscordActivity {
    QString title;
    QString artist;
    QString album;
    std::optional<QUrl> image;
    double pos = 0; // seconds, when the activity was made
    double dur = 0; // seconds; 0 or less: no length
    bool playing = false;

    friend bool operator==(const DiscordActivity &, const DiscordActivity &) = default;
};

namespace discord {

inline constexpr int listeningType = 2;
inline constexpr int longestText = 128; // user-perceived characters
inline constexpr double defaultHeartbeatSeconds = 41.25;

// The "listening" activity of a presence update, ready to serialise.
struct ActivityObject {
    QString details;
    QString state;
    QString largeText;
    std::optional<QString> applicationId;
    std::optional<QString> largeImage;
    std::optional<qint64> start; // milliseconds since the epoch
    std::optional<qint64> end;

    friend bool operator==(const ActivityObject &, const ActivityObject &) = default;
};

// Trimmed of spaces and tabs, padded when it is one character or none (the card refuses
// shorter texts), cut to 128 user-perceived characters.
QString clip(const QString &text);
// White space and line breaks trimmed from both ends, then every double quote removed.
QString normaliseToken(const QString &token);
// Spaces and tabs trimmed from both ends.
QString normaliseAppId(const QString &appId);
// Non-empty and decimal digits only.
bool isSnowflake(const QString &appId);

// The activity for a track, given the asset key of its artwork and the Unix time now.
ActivityObject activityObject(const DiscordActivity &activity, const QString &appId,
                              const std::optional<QString> &assetKey, double now);

QByteArray heartbeatFrame(std::optional<qint64> seq);
QByteArray identifyFrame(const QString &token);
QByteArray resumeFrame(const QString &token, const QString &sessionId, std::optional<qint64> seq);
// Op 3; no activity clears the card.
QByteArray presenceFrame(const std::optional<ActivityObject> &activity, const QString &userStatus);

// The commands of the desktop app's local socket (the packet around them is DiscordIpc's).
// {"v": 1, "client_id": id}
QByteArray handshakeCommand(const QString &clientId);
// SET_ACTIVITY for this process; no activity clears the card. Never carries the token.
QByteArray setActivityCommand(const std::optional<ActivityObject> &activity, qint64 pid,
                              const QString &nonce);
// The desktop app fetches an artwork link itself, so the local route needs no asset upload
// (which would need the account token): the image's address when it is a web address short
// enough for the card.
inline constexpr int longestArtworkLink = 256;
std::optional<QString> artworkLink(const std::optional<QUrl> &image);

// An incoming frame with the parts the client acts on.
struct Frame {
    int op = -1;
    std::optional<QString> t;
    std::optional<qint64> s;
    std::optional<double> heartbeatMs; // op 10
    bool resumable = false;            // op 9
    // READY
    QString sessionId;
    QString resumeUrl;
    std::optional<QString> userStatus;
};

// Nothing when the message is not a JSON object.
std::optional<Frame> parseFrame(QByteArrayView message);

// The key of an uploaded artwork URL, from the asset call's answer; nothing when the answer
// does not carry one.
std::optional<QString> assetKeyFrom(int status, QByteArrayView body);
QByteArray assetRequestBody(const QString &url);

} // namespace discord
