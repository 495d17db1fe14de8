/*
 * Turns a track into the activity Discord shows, writes the outgoing JSON messages and picks the
 * useful parts out of incoming ones. activityObject() clips the texts and works out the
 * timestamps; its result goes to presenceFrame() for the gateway or setActivityCommand() for the
 * desktop app, and both serialise it through writeActivity(). In the other direction parseFrame()
 * and assetKeyFrom() reduce an answer to a few optional values. The functions keep no state:
 * token, session, sequence number and time come in as arguments.
 */
#include "integrations/discord/discordactivity.h"

#include "platform/json.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

using namespace std::string_view_literals;

namespace discord {

namespace {

// Line breaks and other white space stay, unlike with QString::trimmed(). For text that is all
// blanks the first loop moves from up to the end, and the result is empty.
QString trimSpacesAndTabs(const QString &text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// A double that fits a 64-bit integer, truncated; nothing otherwise.
std::optional<qint64> wholeNumber(double value) {
    // The limit lies just under 2^63, about 9.22e18. Converting a double beyond the range of
    // qint64 is undefined behaviour, so it is refused first, together with NaN and infinity.
    if (!std::isfinite(value) || std::abs(value) >= 9.2e18) return std::nullopt;
    return qint64(value);
}

// The exact reading comes first because a double holds whole numbers exactly only up to 2^53. The
// fallback accepts numbers written with a fraction, so 12.0 gives 12.
std::optional<qint64> integerOf(const json::Element &element) {
    int64_t exact = 0;
    if (element.get_int64().get(exact) == simdjson::SUCCESS) return qint64(exact);
    if (const auto number = json::asDouble(element)) return wholeNumber(*number);
    return std::nullopt;
}

// The desktop app names the card after the application of its handshake and takes the
// application from there too, so over its socket the activity carries neither.
enum class Route { Gateway, DesktopApp };

// The caller must have put the writer where a value may stand: inside an array or after a key.
// Absent optional parts are left out altogether, not written as null.
void writeActivity(json::Writer &w, const ActivityObject &a, Route route = Route::Gateway) {
    w.startObject();
    w.key("type"sv).int64(listeningType);
    if (route == Route::Gateway) w.key("name"sv).string("Aurelin"sv);
    w.key("details"sv).string(a.details);
    w.key("state"sv).string(a.state);
    w.key("instance"sv).boolean(false);
    if (a.applicationId && route == Route::Gateway) w.key("application_id"sv).string(*a.applicationId);
    w.key("assets"sv).startObject();
    w.key("large_text"sv).string(a.largeText);
    if (a.largeImage) w.key("large_image"sv).string(*a.largeImage);
    w.endObject();
    // Both ends are needed; a track that is paused or has no length gets no timestamps.
    if (a.start && a.end) {
        w.key("timestamps"sv).startObject();
        w.key("start"sv).int64(*a.start);
        w.key("end"sv).int64(*a.end);
        w.endObject();
    }
    w.endObject();
}

// Writes only the value, so the key must already be out. Null tells the gateway that no sequence
// number has been received yet.
void writeSeq(json::Writer &w, std::optional<qint64> seq) {
    if (seq)
        w.int64(*seq);
    else
        w.null();
}

} // namespace

// Counts grapheme clusters, not QChars, so an emoji built from several code points counts as one
// and is not cut in half.
QString clip(const QString &text) {
    const QString trimmed = trimSpacesAndTabs(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    int clusters = 0;
    qsizetype cut = trimmed.size();
    // toNextBoundary() gives -1 past the end, which stops the loop. With 200 clusters the loop
    // breaks at the 128th and cut is the offset just behind it; with fewer than 128, cut keeps the
    // full length.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        if (++clusters == longestText) {
            cut = at;
            break;
        }
    }
    // Padding starts from the number of clusters: an empty title becomes a dot, a space and a dot,
    // and "A" becomes "A" followed by a space and a dot.
    if (clusters == 0) return QStringLiteral("\u00b7 \u00b7");
    if (clusters == 1) return trimmed + QStringLiteral(" \u00b7");
    return trimmed.left(cut);
}

QString normaliseToken(const QString &token) {
    QString bare = token.trimmed();
    bare.remove(u'"');
    return bare;
}

QString normaliseAppId(const QString &appId) {
    return trimSpacesAndTabs(appId);
}

bool isSnowflake(const QString &appId) {
    // all_of is true for an empty range, hence the separate test. The comparison takes only the
    // digits 0 to 9, where QChar::isDigit() would also accept digits of other scripts.
    return !appId.isEmpty() &&
           std::all_of(appId.cbegin(), appId.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

ActivityObject activityObject(const DiscordActivity &activity, const QString &appId,
                              const std::optional<QString> &assetKey, double now) {
    ActivityObject a;
    a.details = clip(activity.title);
    a.state = clip(activity.artist);
    a.largeText = clip(activity.album);
    // The asset key is kept only together with a valid application id; without one the activity
    // has neither.
    if (isSnowflake(appId)) {
        a.applicationId = appId;
        a.largeImage = assetKey;
    }
    if (activity.playing && activity.dur > 0) {
        // Start is the moment the track would have begun had it played without a pause. With now
        // at 1000 s, pos 30 and dur 200, start is 970000 ms and end 1170000 ms. A negative pos
        // counts as 0.
        const auto start = wholeNumber((now - std::max(activity.pos, 0.0)) * 1000.0);
        const auto length = wholeNumber(activity.dur * 1000.0);
        // A value that is not finite or does not fit drops both timestamps, and the card still
        // carries its texts.
        if (start && length) {
            a.start = *start;
            a.end = *start + *length;
        }
    }
    return a;
}

QByteArray heartbeatFrame(std::optional<qint64> seq) {
    json::Writer w;
    w.startObject().key("op"sv).int64(1).key("d"sv);
    writeSeq(w, seq);
    w.endObject();
    return w.bytes();
}

// Signs in with no activities; the card follows in a presence frame once the session is ready. The
// returned bytes contain the account token, so they must not end up in a log.
QByteArray identifyFrame(const QString &token) {
    json::Writer w;
    w.startObject().key("op"sv).int64(2).key("d"sv).startObject();
    w.key("token"sv).string(token);
    w.key("properties"sv).startObject();
    w.key("os"sv).string("iOS"sv).key("browser"sv).string("Discord iOS"sv).key("device"sv).string("iPhone"sv);
    w.endObject();
    w.key("compress"sv).boolean(false);
    w.key("presence"sv).startObject();
    w.key("status"sv).string("online"sv).key("since"sv).null();
    w.key("activities"sv).startArray().endArray();
    w.key("afk"sv).boolean(false);
    w.endObject();
    w.endObject().endObject();
    return w.bytes();
}

QByteArray resumeFrame(const QString &token, const QString &sessionId, std::optional<qint64> seq) {
    json::Writer w;
    w.startObject().key("op"sv).int64(6).key("d"sv).startObject();
    w.key("token"sv).string(token);
    w.key("session_id"sv).string(sessionId);
    w.key("seq"sv);
    writeSeq(w, seq);
    w.endObject().endObject();
    return w.bytes();
}

// A presence update replaces the status along with the activities, so userStatus has to be the
// user's current one or the update would change it.
QByteArray presenceFrame(const std::optional<ActivityObject> &activity, const QString &userStatus) {
    json::Writer w;
    w.startObject().key("op"sv).int64(3).key("d"sv).startObject();
    w.key("since"sv).null();
    w.key("activities"sv).startArray();
    if (activity) writeActivity(w, *activity);
    w.endArray();
    w.key("status"sv).string(userStatus);
    w.key("afk"sv).boolean(false);
    w.endObject().endObject();
    return w.bytes();
}

QByteArray handshakeCommand(const QString &clientId) {
    json::Writer w;
    w.startObject().key("v"sv).int64(1).key("client_id"sv).string(clientId).endObject();
    return w.bytes();
}

QByteArray setActivityCommand(const std::optional<ActivityObject> &activity, qint64 pid,
                              const QString &nonce) {
    json::Writer w;
    w.startObject().key("cmd"sv).string("SET_ACTIVITY"sv);
    w.key("args"sv).startObject().key("pid"sv).int64(pid);
    // Clearing works differently from the gateway: there the list is sent empty, here the activity
    // key is missing from the arguments.
    if (activity) {
        w.key("activity"sv);
        writeActivity(w, *activity, Route::DesktopApp);
    }
    w.endObject();
    w.key("nonce"sv).string(nonce);
    w.endObject();
    return w.bytes();
}

// A local file or an embedded image yields nothing, because the app could not fetch it from the
// web. QUrl keeps schemes in lower case, so these two comparisons suffice.
std::optional<QString> artworkLink(const std::optional<QUrl> &image) {
    if (!image || !image->isValid()) return std::nullopt;
    const QString scheme = image->scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) return std::nullopt;
    if (image->host().isEmpty()) return std::nullopt;
    QString text = image->toString(QUrl::FullyEncoded);
    // The limit applies to the encoded form, in which an accented letter can take six characters.
    // A longer link is dropped, since a shortened one would point elsewhere.
    if (text.size() > longestArtworkLink) return std::nullopt;
    return text;
}

// Only a message that is not a JSON object is refused outright. Missing or mistyped parts keep the
// defaults of Frame, such as op -1, which no case in the client's switch handles.
std::optional<Frame> parseFrame(QByteArrayView message) {
    const auto doc = json::parse(message);
    if (!doc) return std::nullopt;
    json::Object root;
    if (doc->root.get_object().get(root) != simdjson::SUCCESS) return std::nullopt;

    Frame f;
    if (const auto op = json::field(root, "op"sv))
        if (const auto value = integerOf(*op); value && *value >= INT_MIN && *value <= INT_MAX)
            f.op = int(*value);
    f.t = json::stringField(root, "t"sv);
    if (const auto s = json::field(root, "s"sv)) f.s = integerOf(*s);
    const auto d = json::field(root, "d"sv);
    if (!d) return f;

    json::Object data;
    // d changes its type with the op: an object for ops 10 and 0, a plain boolean for op 9. So a
    // failed object reading is no error here.
    const bool dIsObject = d->get_object().get(data) == simdjson::SUCCESS;
    if (f.op == 10 && dIsObject) {
        f.heartbeatMs = json::doubleField(data, "heartbeat_interval"sv);
    } else if (f.op == 9) {
        bool resumable = false;
        // Only a literal true counts. Anything else reads as not resumable, which leads to a fresh
        // session.
        f.resumable = d->get_bool().get(resumable) == simdjson::SUCCESS && resumable;
    } else if (f.op == 0 && f.t == QStringLiteral("READY") && dIsObject) {
        // A missing id or address becomes empty text, and the client resumes only when both are
        // non-empty.
        f.sessionId = json::stringField(data, "session_id"sv).value_or(QString());
        f.resumeUrl = json::stringField(data, "resume_gateway_url"sv).value_or(QString());
        if (const auto settings = json::objectField(data, "user_settings"sv))
            f.userStatus = json::stringField(*settings, "status"sv);
    }
    return f;
}

std::optional<QString> assetKeyFrom(int status, QByteArrayView body) {
    if (status != 200) return std::nullopt;
    const auto doc = json::parse(body);
    if (!doc) return std::nullopt;
    json::Array list;
    if (doc->root.get_array().get(list) != simdjson::SUCCESS) return std::nullopt;
    json::Object first;
    // The empty list has to be ruled out before begin() is dereferenced. Only the first entry
    // matters, because assetRequestBody() asks about a single address.
    if (list.begin() == list.end() || (*list.begin()).get_object().get(first) != simdjson::SUCCESS)
        return std::nullopt;
    const auto path = json::stringField(first, "external_asset_path"sv);
    if (!path) return std::nullopt;
    // The prefix marks the path as a media proxy asset: "external/abc" becomes "mp:external/abc".
    return QStringLiteral("mp:") + *path;
}

QByteArray assetRequestBody(const QString &url) {
    json::Writer w;
    w.startObject().key("urls"sv).startArray().string(url).endArray().endObject();
    return w.bytes();
}

} // namespace discord
