/*
 * Each check here feeds one input to a reader of the application and returns an empty text when
 * the rules held, or a short text naming the first one broken. Most of them judge the reader
 * against a second, plainer reading of the same bytes, then write the accepted value out and read
 * it back to see that nothing changed. Readers that work on files get the input below a scratch
 * folder, and those that talk to a server or socket get in-memory fakes with a hand-moved clock. A
 * check notes through reached() whether its reader took the input, and takePath() hands that note
 * over and clears it. The checks are found by name through targets() and checkNamed().
 */
#include "readersfuzz.h"

#include "fuzzsupport.h"

#include "catalog/catalogcache.h"
#include "catalog/detail.h"
#include "catalog/songjson.h"
#include "catalog/songrow.h"
#include "catalog/vaultapi.h"
#include "fakes/fakesecretstore.h"
#include "integrations/discord/discordactivity.h"
#include "integrations/discord/discordpresence.h"
#include "integrations/lastfm/lastfmclient.h"
#include "integrations/lastfm/waitingscrobbles.h"
#include "library/library.h"
#include "library/secrets.h"
#include "library/settings.h"
#include "library/userfiles.h"
#include "lyrics/lyricsstore.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gzip.h"
#include "platform/json.h"
#include "platform/net/http.h"
#include "platform/net/websocket.h"
#include "playback/savedqueue.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cmath>
#include <coroutine>
#include <deque>
#include <limits>

using namespace std::string_view_literals;

namespace readersfuzz {

// Every check that writes files does so below one folder per process, emptied per input.
QString scratch(const QString &name) {
    // Created on the first call and kept for the whole process; Qt replaces the XXXXXX with a
    // random part, so processes running side by side do not share a folder.
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/aurelin-fuzz-XXXXXX"));
    QDir dir(root.path() + QLatin1Char('/') + name);
    // What an earlier input left must go first, because several checks count the files set aside
    // and expect exactly one. The removal takes the folder itself too, so it has to be made again.
    // Calling this twice with one name inside a check would wipe what that check had written.
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    return dir.path();
}

// Replaces whatever the file held. A short write counts as a failure, and the file is closed on
// return, so a reader opening the path next sees all the bytes.
bool writeFile(const QString &path, QByteArrayView bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), bytes.size()) == bytes.size();
}

namespace {

// The note of the check now running. It stays None until reached() is called and outlives the
// check, until takePath() collects it.
Path g_path = Path::None;

} // namespace

// Notes the reader's decision; the last one of a check stands.
void reached(bool accepted) {
    g_path = accepted ? Path::Accepted : Path::Rejected;
}

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Only spaces and tabs count here, so a text ending in a line break passes. The empty test comes
// first because front() and back() need at least one character.
bool trimmedOfSpacesAndTabs(const QString &text) {
    return text.isEmpty() || (!isBlank(text.front()) && !isBlank(text.back()));
}

bool finite(double value) {
    return std::isfinite(value);
}

// No list at all passes. NaN and infinity have no JSON form, and NaN is unequal even to itself, so
// a single one would spoil the write-and-read-back comparisons.
bool finiteWords(const std::optional<QList<WordTiming>> &words) {
    if (!words) return true;
    for (const WordTiming &w : *words)
        if (!finite(w.s) || !finite(w.e)) return false;
    return true;
}

QString fail(const char *what) {
    return QString::fromLatin1(what);
}

// The document as the application's own strict files are read.
std::optional<json::Document> strict(QByteArrayView data) {
    // Leaves the parse options at their defaults, while the page checks pass OutOfRange::Zero. A
    // check has to parse in the same mode as the reader it mirrors, or the two could disagree over
    // a number out of range.
    return json::parse(data);
}

// Which of the archive's readers' elements a page keeps: every element of an array of objects.
std::optional<qsizetype> objectArraySize(QByteArrayView data) {
    // Gives 2 for [{},{}] and 0 for []. Unreadable bytes, a root that is no array, and an array
    // with even one other element, such as [{},1], all give no value.
    const auto document = json::parse(data, nullptr, json::OutOfRange::Zero);
    json::Array array;
    if (!document || document->root.get(array) != simdjson::SUCCESS) return std::nullopt;
    qsizetype n = 0;
    for (json::Element item : array) {
        if (!item.is_object()) return std::nullopt;
        ++n;
    }
    return n;
}

// Compares the page with an independent reading of the same bytes and notes the outcome. An empty
// result says only that the outcome was right, and a rightly refused page gives one too, so
// callers must still test the page before they use its rows.
QString checkPageShape(QByteArrayView sent, const VaultAPI::Result<VaultAPI::Page> &page) {
    // A gzip body is judged by what it inflates to, as the reader sees it.
    std::optional<QByteArray> inflated;
    if (gzip::isCompressed(sent)) {
        // A body that does not inflate has nothing left to compare, so the one question is whether
        // the reader refused it as well.
        inflated = gzip::inflate(sent);
        if (!inflated) {
            if (page) return fail("damaged gzip body taken");
            reached(false);
            return {};
        }
    }
    // This is a view, not a copy: it points into the inflated bytes or into the caller's, and both
    // outlive its use below.
    const QByteArrayView data = inflated ? QByteArrayView(*inflated) : sent;
    if (!page) {
        const QString why = page.error().description;
        if (why.isEmpty() || why != why.toLower()) return fail("page error is not a short lower-case text");
        // Refusing is right only when the bytes are not JSON at all. A readable document of the
        // wrong shape, such as {}, must come back as a page without rows instead of an error.
        if (json::parse(data, nullptr, json::OutOfRange::Zero)) return fail("readable page refused");
        reached(false);
        return {};
    }
    // With no array of objects the expected count is 0, so [{},{}] must give two rows, while
    // [{},1] must give none and not just the first.
    const auto expected = objectArraySize(data);
    if (qsizetype(page.value().rows.size()) != expected.value_or(0))
        return fail("page rows differ from the array of objects sent");
    // A page without rows is a correct answer, but it is noted as rejected because no row got as
    // far as the decoders.
    reached(!page.value().rows.empty());
    return {};
}

// --- catalog rows -------------------------------------------------------------------------

const QStringList catKeys = {QStringLiteral("unreleased"), QStringLiteral("released"),
                             QStringLiteral("sessions"),   QStringLiteral("stems"),
                             QStringLiteral("remasters"),  QStringLiteral("misc")};

// Accepts words of ASCII letters, digits, & and ' with exactly one space between them, and the
// empty key. "don't stop" passes; two spaces in a row, a space at either end or an accented letter
// does not.
bool searchKeyShape(const QString &q) {
    if (q.startsWith(u' ') || q.endsWith(u' ') || q.contains(QLatin1String("  "))) return false;
    for (QChar c : q) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '&' || u == '\'' || u == ' ';
        if (!ok) return false;
    }
    return true;
}

// A missing credit is fine. One that is present must hold text and stay on a single line.
bool creditShape(const std::optional<QString> &credit) {
    return !credit || (!credit->isEmpty() && !credit->contains(u'\n') && !credit->contains(u'\r'));
}

} // namespace

// Holds one song against the rules that must be true whatever row it came from, then sends it
// through its JSON form and back. The first broken rule ends the check, so the later ones are not
// reported along with it.
QString checkSong(const Song &s, const QSet<qint64> &lyricIds) {
    // The flag must agree in both directions: set for an id in the set, clear for an id outside
    // it.
    if (s.lyr() != lyricIds.contains(s.id())) return fail("lyrics flag disagrees with the lyric ids");
    if (!catKeys.contains(s.cat())) return fail("unknown category");
    if (!trimmedOfSpacesAndTabs(s.title()) || !trimmedOfSpacesAndTabs(s.author()))
        return fail("title or author untrimmed");
    // A null text means there is no subcategory. An empty one that is not null would be a second
    // way to say the same, so it is refused; era and the dates below follow the same rule.
    if (!s.sub().isNull() && (s.sub().isEmpty() || s.sub() != s.sub().toLower()))
        return fail("subcategory empty or not lower case");
    // Works one way only: a stem has to be in stems, but a song in stems may have another
    // subcategory or none.
    if (s.sub() == QLatin1String("stem") && s.cat() != QLatin1String("stems"))
        return fail("stem outside stems");
    if (!s.era().isNull() && (s.era().isEmpty() || !trimmedOfSpacesAndTabs(s.era())))
        return fail("era empty or untrimmed");
    // The two are either both set or both null; one without the other fails.
    if (s.eraKey().isNull() != s.era().isNull()) return fail("era key without era or era without key");
    // A duration of 0.5 may go without a length text, a duration of 1 may not.
    if (s.len().isNull() && s.dur() >= 1) return fail("a length in seconds gave no length text");
    // The display name may be empty only when the title is, and must be empty then.
    if (s.nm().isEmpty() != s.title().isEmpty()) return fail("display name lost");
    if (!searchKeyShape(s.q())) return fail("search key holds more than letters, digits, & and '");
    // creditShape() needs to tell an absent credit from an empty one, so the plain texts are first
    // turned into optional ones by presentText().
    for (const QString &credit : {s.prod(), s.eng(), s.loc(), s.leakType(), s.up()})
        if (!creditShape(presentText(credit))) return fail("credit empty or spanning lines");
    for (const QString &date : {s.rec(), s.rel(), s.prev(), s.leaked()})
        if (!date.isNull() && date.isEmpty()) return fail("empty date text");
    // Collects the titles passed so far, so that in A, B, A the third is caught as a repeat. The
    // comparison is exact: titles that differ in case count as different.
    QSet<QString> seen;
    for (const QString &alt : s.alt()) {
        if (alt.isEmpty() || !trimmedOfSpacesAndTabs(alt) || seen.contains(alt))
            return fail("alternative title empty, untrimmed or repeated");
        seen.insert(alt);
    }

    // From here on the song is tested through its file form. It is encoded alone first, so a fault
    // in the encoder is told apart from one in the decoder.
    json::Writer writer;
    writeSong(writer, s);
    const QByteArray bytes = writer.bytes();
    const auto document = strict(bytes);
    json::Object object;
    if (!document || document->root.get(object) != simdjson::SUCCESS)
        return fail("encoded song is not an object");
    // Wraps the encoded song in the smallest cache document, fetch time 0 and a list of one,
    // because the decoder takes whole files and not single songs. Exactly one song must come out.
    const auto back = decodeCatalogCache("{\"fetched\":0,\"songs\":[" + bytes + "]}");
    if (!back || back->songs.size() != 1) return fail("encoded song does not decode");
    if (!back->songs.first().sameFields(s)) return fail("song changed through its file form");
    return {};
}

namespace {

// --- lyrics store ---------------------------------------------------------------------------

QString checkSaved(const LyricsStore::Saved &saved) {
    // Lyrics, words and start may each be missing. What is present must be usable, so nothing
    // stored is kept as an empty text or an empty list.
    if (saved.lyrics && (saved.lyrics->isEmpty() || *saved.lyrics != saved.lyrics->trimmed()))
        return fail("stored lyrics empty or untrimmed");
    if (!finiteWords(saved.words)) return fail("stored word time not finite");
    if (saved.words && saved.words->isEmpty()) return fail("empty word list kept");
    if (saved.startSec && !finite(*saved.startSec)) return fail("stored start not finite");
    return {};
}

// --- network fakes --------------------------------------------------------------------------

// Answers every request at once with the same body.
class ReplyingHttp : public net::HttpClient {
public:
    // The status and body are fixed at construction, and the request itself is not looked at.
    ReplyingHttp(int status, QByteArray body) : m_status(status), m_body(std::move(body)) {}
    // A QCoro task starts running when it is called and this one never suspends, so the reply is
    // ready by the time send() returns. The checks count on that when they look at the client
    // right after a call.
    QCoro::Task<net::Result> send(net::Request) override {
        net::Response response;
        response.status = m_status;
        // Copied and not moved out, because one fake answers several requests in a row, as in
        // lastfmReply().
        response.body = m_body;
        co_return response;
    }

private:
    int m_status;
    QByteArray m_body;
};

// A WebSocket in memory: what the client sends is kept, what the test delivers is received.
struct SocketState {
    // Messages delivered and not yet received, oldest first. Push here before calling wake(),
    // since a receiver woken with nothing in the inbox takes it for the end of the connection.
    std::deque<net::WebSocketMessage> inbox;
    // Set once by close() and not cleared again; a reconnect gets a new state object from the
    // connector.
    bool closed = false;
    // The coroutine suspended in receive(), if there is one. There is a single slot, so only one
    // receive may be waiting at a time.
    std::coroutine_handle<> waiting;
    QStringList sent;

    void wake() {
        // The slot is emptied before the coroutine resumes, because the client may call receive()
        // again while it runs and store a new handle. Clearing it afterwards would lose that
        // handle, and the client would never wake again.
        if (auto handle = std::exchange(waiting, {})) handle.resume();
    }
};

// The client owns this object, but the state behind it is shared with the connector. A check can
// therefore deliver messages through the state, and still read what was sent after the client has
// dropped its socket.
class MemorySocket : public net::WebSocket {
public:
    explicit MemorySocket(std::shared_ptr<SocketState> state) : m_state(std::move(state)) {}

    // Sending always succeeds and only records the text, in order, for checkSentFrames() and the
    // test for an answer to hello.
    QCoro::Task<std::optional<net::TransportError>> sendText(QString text) override {
        m_state->sent.append(text);
        co_return std::nullopt;
    }

    struct Next {
        SocketState *state;
        // Suspends only when there is nothing to hand over yet. On a closed socket it returns at
        // once, since no later wake() could be counted on.
        bool await_ready() const noexcept { return state->closed || !state->inbox.empty(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiting = handle; }
        net::WebSocketReceive await_resume() {
            // The inbox comes before the closed flag, so messages delivered before a close are
            // still read; the closing error follows once the inbox is empty.
            if (!state->inbox.empty()) {
                net::WebSocketMessage message = std::move(state->inbox.front());
                state->inbox.pop_front();
                return message;
            }
            return net::TransportError{net::TransportError::Kind::Cancelled, QStringLiteral("closed")};
        }
    };

    QCoro::Task<net::WebSocketReceive> receive() override {
        // The coroutine keeps its own share of the state. The client may destroy the socket while
        // a receive is pending, and m_state would be gone with it, leaving the awaiter with a
        // dangling pointer.
        const std::shared_ptr<SocketState> state = m_state;
        co_return co_await Next{state.get()};
    }
    void close(int, const QString &) override {
        // The flag is set before the wake, because the woken client may call receive() again at
        // once. Without the flag it would suspend there with nobody left to resume it.
        m_state->closed = true;
        m_state->wake();
    }
    // The fake never plays a server that closes with a code of its own.
    std::optional<int> peerCloseCode() const override { return std::nullopt; }

private:
    std::shared_ptr<SocketState> m_state;
};

class MemoryConnector : public net::WebSocketConnector {
public:
    std::unique_ptr<net::WebSocket> openWebSocket(const net::Request &) override {
        // A new state for every connection, with the newest at the back. The connector keeps them
        // all, so sockets dropped on a reconnect can still be examined at the end.
        sockets.push_back(std::make_shared<SocketState>());
        return std::make_unique<MemorySocket>(sockets.back());
    }
    std::vector<std::shared_ptr<SocketState>> sockets;
};

// The complete status texts discordFrames() accepts, besides those starting with "discord
// refused". The comparison is exact, so a reworded or added status has to be entered here too.
const QStringList gatewayStatuses = {QStringLiteral("off"),
                                     QStringLiteral("waiting for a token"),
                                     QStringLiteral("connecting\u2026"),
                                     QStringLiteral("connected"),
                                     QStringLiteral("idle"),
                                     QStringLiteral("disconnected, retrying\u2026"),
                                     QStringLiteral("invalid token")};

// Everything sent must be a JSON object with one of the gateway's op codes for a client: 1
// heartbeat, 2 identify, 3 presence update, 6 resume.
QString checkSentFrames(const SocketState &socket) {
    for (const QString &text : socket.sent) {
        const QByteArray bytes = text.toUtf8();
        const auto document = strict(bytes);
        json::Object object;
        if (!document || document->root.get(object) != simdjson::SUCCESS)
            return fail("sent frame is not an object");
        const auto op = json::int64Field(object, "op");
        if (!op || (*op != 1 && *op != 2 && *op != 3 && *op != 6))
            return fail("sent frame with an unknown op");
    }
    return {};
}

} // namespace

// Takes the input as one page of the archive and follows its rows to songs and on into the
// on-device copy.
QString catalogPage(QByteArrayView data) {
    const auto page = VaultAPI::pageOf(data.toByteArray(), -1);
    // Stops on a broken rule and also on a page that was rightly refused. In the second case the
    // text is empty, so the input passes.
    if (QString broken = checkPageShape(data, page); !broken.isEmpty() || !page) return broken;

    QSet<qint64> lyricIds;
    // The ids must be collected before the songs are built, because songFromRow() and checkSong()
    // both consult the set.
    VaultAPI::addLyricIds(page.value(), lyricIds);
    QList<Song> songs;
    for (const json::Object &row : page.value().rows) {
        const Song song = songFromRow(row, lyricIds);
        if (QString broken = checkSong(song, lyricIds); !broken.isEmpty()) return broken;
        songs.append(song);
    }

    // The whole list through the on-device copy: nothing lost, nothing changed.
    const auto back = decodeCatalogCache(encodeCatalogCache({1.7e9, songs}));
    // The counts are compared first, since the loop below uses one index for both lists.
    if (!back || back->songs.size() != songs.size()) return fail("catalog copy lost songs");
    for (qsizetype i = 0; i < songs.size(); ++i)
        if (!back->songs[i].sameFields(songs[i])) return fail("catalog copy changed a song");
    return {};
}

// Works out the expected ids anew from the JSON type of each row's id and compares the whole sets,
// so an id lost and an id invented both show.
QString lyricIds(QByteArrayView data) {
    const auto page = VaultAPI::pageOf(data.toByteArray(), -1);
    if (QString broken = checkPageShape(data, page); !broken.isEmpty() || !page) return broken;

    QSet<qint64> ids;
    VaultAPI::addLyricIds(page.value(), ids);
    // Every row with a number as its id adds that number's whole part; nothing else adds one.
    QSet<qint64> expected;
    for (const json::Object &row : page.value().rows) {
        const auto id = json::field(row, "id");
        if (!id) continue;
        // The number types are handled one by one because each has its own way of falling outside
        // a qint64.
        switch (id->type()) {
        case simdjson::dom::element_type::INT64:
            expected.insert(int64_t(*id));
            break;
        case simdjson::dom::element_type::UINT64:
            // An id of 9223372036854775808 is one more than the largest qint64. It must add
            // nothing, since converting it would turn it into a negative id.
            if (uint64_t(*id) <= uint64_t(std::numeric_limits<qint64>::max()))
                expected.insert(qint64(uint64_t(*id)));
            break;
        case simdjson::dom::element_type::DOUBLE: {
            // The fraction is cut towards zero, so 7.9 gives 7 and -7.9 gives -7.
            const double d = std::trunc(double(*id));
            // Casting a double outside the range of qint64 is undefined in C++. The bound of
            // 9.2e18 lies just inside that range, which ends near 9.223e18, and anything beyond it
            // adds no id.
            if (d >= -9.2e18 && d <= 9.2e18) expected.insert(qint64(d));
            break;
        }
        // An id that is text, such as "7", or null, true, an array or an object adds nothing.
        default:
            break;
        }
    }
    if (ids != expected) return fail("lyric ids differ from the numeric ids of the rows");
    return {};
}

// Reads the same bytes in two ways, first as a reply of the archive and then as a file written
// earlier, because the two have separate decoders.
QString detail(QByteArrayView data) {
    // A fixed time instead of the real clock keeps a run repeatable and lets the stamp be compared
    // exactly.
    constexpr double now = 1.7e9;
    // As a details reply of the archive.
    const auto page = VaultAPI::pageOf(data.toByteArray(), -1);
    // Unlike catalogPage(), this does not stop at a refused page: the bytes still have to be tried
    // as a detail file below.
    if (QString broken = checkPageShape(data, page); !broken.isEmpty()) return broken;
    if (page) {
        for (const json::Object &row : page.value().rows) {
            const Detail d = detailFromRow(row, now);
            // Missing lyrics are fine. Lyrics from a row must hold text, be trimmed and have their
            // line ends reduced to plain line feeds.
            if (d.lyrics &&
                (d.lyrics->isEmpty() || d.lyrics->contains(u'\r') || *d.lyrics != d.lyrics->trimmed()))
                return fail("detail lyrics empty, untrimmed or with carriage returns");
            if (!finiteWords(d.words)) return fail("detail word time not finite");
            if (d.words && d.words->isEmpty()) return fail("empty word list kept");
            if (d.startSec && !finite(*d.startSec)) return fail("detail start not finite");
            if (d.fetchedAt != now) return fail("detail not stamped with the fetch time");
            // A fetched detail will be kept as a file, so every field compared by == has to
            // survive the trip, the fetch time included.
            const auto back = decodeDetail(encodeDetail(d));
            if (!back) return fail("fetched detail does not decode from its file");
            if (!(*back == d)) return fail("fetched detail changed through its file");
        }
    }
    // Replaces the note left by checkPageShape(): the input counts as accepted when either reading
    // got something out of it.
    const bool fromArchive = page && !page.value().rows.empty();
    const auto file = decodeDetail(data);
    reached(fromArchive || file);
    // As a detail file in the data folder.
    if (file) {
        if (!finiteWords(file->words) || (file->startSec && !finite(*file->startSec)) ||
            !finite(file->fetchedAt))
            return fail("detail file value not finite");
        // A value read from a file has to be stable: writing it and reading it again gives an
        // equal one, even when the file held things the decoder left out.
        const auto back = decodeDetail(encodeDetail(*file));
        if (!back || !(*back == *file)) return fail("detail file changed when written again");
    }
    return {};
}

// Tests the decoder on the bytes alone first, then the file class on the same bytes, and expects
// both to agree.
QString library(QByteArrayView data) {
    const auto decoded = decodeLibrary(data);
    reached(decoded.has_value());
    if (decoded) {
        // The four kinds of time are checked before the round trip, so a value that is not finite
        // is named for what it is and not reported as a changed library.
        for (double at : decoded->likedAt)
            if (!finite(at)) return fail("like time not finite");
        for (const Playlist &p : decoded->playlists)
            if (!finite(p.created)) return fail("playlist time not finite");
        for (const HistoryEntry &h : decoded->history)
            if (!finite(h.at)) return fail("history time not finite");
        for (const DownloadInfo &info : decoded->downloads)
            if (!finite(info.at)) return fail("download time not finite");
        const auto back = decodeLibrary(encodeLibrary(*decoded));
        if (!back || !(*back == *decoded)) return fail("library changed when written again");
    }

    // Through the file: a library that does not load is never overwritten in place.
    const QString dir = scratch(QStringLiteral("library"));
    const QString path = dir + QStringLiteral("/library.json");
    if (!writeFile(path, data)) return fail("scratch write failed");
    LibraryFile file(path);
    const Library loaded = file.load();
    // When the bytes do not decode, loading must give an empty library, not a half-filled one.
    if (decoded ? !(loaded == *decoded) : !(loaded == Library{}))
        return fail("loaded library differs from decoded");
    // The mark must be the opposite of decoded. Equal values mean a good file was marked
    // unreadable or a bad one was not.
    if (file.foundUnreadable() == decoded.has_value()) return fail("unreadable mark wrong");
    // This save replaces the file, which is the moment the old contents could be lost. The test
    // for the copy kept aside therefore comes after it.
    if (!file.save(Library{})) return fail("library save failed");
    if (!decoded) {
        const QStringList aside =
            QDir(dir).entryList({QStringLiteral("library.json.unreadable-*")}, QDir::Files);
        // Exactly one copy, byte for byte the input. The scratch folder was emptied at the start,
        // so a copy from an earlier input cannot be counted.
        if (aside.size() != 1 || files::read(dir + QLatin1Char('/') + aside.front()) != data.toByteArray())
            return fail("unreadable library not kept aside");
    }
    return {};
}

// Repeats the decoder's choice for each key with the plain JSON helpers and compares the results,
// then does the round trip and the load from a file.
QString settings(QByteArrayView data) {
    const auto decoded = decodeSettings(data);
    const auto document = strict(data);
    json::Object object;
    const bool isObject = document && document->root.get(object) == simdjson::SUCCESS;
    // Being an object is the only condition for being taken. Even {} is accepted and yields the
    // defaults, while [] is refused.
    if (decoded.has_value() != isObject)
        return fail("settings refused although an object, or taken although not");
    reached(decoded.has_value());
    if (!decoded) return {};

    // Key by key: a value of the right type is kept, anything else leaves the default.
    const Settings defaults;
    // Pairs each key with the field it fills through a pointer to member, so one loop covers them
    // all. A setting missing from these tables is not compared with its key in the input.
    const std::pair<std::string_view, bool Settings::*> flags[] = {
        {"offlineOnly", &Settings::offlineOnly},
        {"shuffle", &Settings::shuffle},
        {"discordEnabled", &Settings::discordEnabled},
        {"lastfmEnabled", &Settings::lastfmEnabled}};
    // A value of another type, as in {"shuffle":"yes"}, gives no flag here, so the decoder has to
    // have left the default in place.
    for (const auto &[key, member] : flags)
        if ((*decoded).*member != json::boolField(object, key).value_or(defaults.*member))
            return fail("a setting's flag was not kept");
    const std::pair<std::string_view, QString Settings::*> texts[] = {
        {"discordAppId", &Settings::discordAppId},
        {"lastfmApiKey", &Settings::lastfmApiKey},
        {"lastfmUser", &Settings::lastfmUser}};
    for (const auto &[key, member] : texts)
        if ((*decoded).*member != json::stringField(object, key).value_or(defaults.*member))
            return fail("a setting's text was not kept");
    const QStringList modes = {QStringLiteral("off"), QStringLiteral("all"), QStringLiteral("one")};
    // Two rules work together: whatever the file says, the mode ends up as one of these three, and
    // a known mode in the file is the one taken. For an unknown one, the test does not say which
    // of the three must replace it.
    if (!modes.contains(decoded->repeatMode)) return fail("unknown repeat mode taken");
    if (const auto mode = json::stringField(object, "repeatMode");
        mode && modes.contains(*mode) && *mode != decoded->repeatMode)
        return fail("repeat mode not kept");
    // Holds whatever the input says under that key.
    if (decoded->glass != QLatin1String("full")) return fail("glass is not full");
    const auto back = decodeSettings(encodeSettings(*decoded));
    if (!back || !(*back == *decoded)) return fail("settings changed when written again");

    const QString dir = scratch(QStringLiteral("settings"));
    const QString path = dir + QStringLiteral("/settings.json");
    if (!writeFile(path, data)) return fail("scratch write failed");
    SettingsFile file(path);
    if (!(file.load() == *decoded) || file.foundUnreadable()) return fail("settings file load differs");
    return {};
}

// Follows one set of secrets through a store that refuses and then one that works. After every
// step each name held so far must still read back with its latest value.
QString secrets(QByteArrayView data) {
    const QString dir = scratch(QStringLiteral("secrets"));
    // The path is asked from Secrets itself, so the input lands exactly where the class will look
    // for it.
    const QString path = Secrets::fallbackPath(dir);
    if (!writeFile(path, data)) return fail("scratch write failed");

    // What the file holds: the string members, the last of equal names winning.
    QMap<QString, QString> held;
    const auto document = strict(data);
    json::Object object;
    const bool readable = document && document->root.get(object) == simdjson::SUCCESS;
    reached(readable);
    // An unreadable file leaves the map empty. Members that are not strings are passed over, and
    // insert() overwrites, which makes the last of equal names win.
    if (readable)
        for (const auto field : object) {
            std::string_view value;
            if (field.value.get(value) == simdjson::SUCCESS)
                held.insert(json::toQString(field.key), json::toQString(value));
        }

    FakeSecretStore store;
    // With the store refusing everything, the file is the only place the values can come from.
    store.refuseAll = true;
    const Secrets secrets(store, dir);
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (secrets.readSecret(it.key()) != it.value()) return fail("a secret in the file was not read");

    // A refused write keeps everything the file held, and an unreadable file is set aside whole.
    const QString name = QStringLiteral("fuzz.new");
    // The call must report failure, as the store did not take the value, and yet the value has to
    // be readable afterwards. That is why it joins the expected map all the same.
    if (secrets.writeSecret(name, QStringLiteral("one"))) return fail("refusing store took a secret");
    held.insert(name, QStringLiteral("one"));
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (secrets.readSecret(it.key()) != it.value()) return fail("a secret was lost by a refused write");
    // An empty or blank file holds nothing worth keeping, so no copy is demanded for it.
    if (!readable && !data.toByteArray().trimmed().isEmpty()) {
        const QStringList aside =
            QDir(dir).entryList({QStringLiteral("secrets.json.unreadable-*")}, QDir::Files);
        if (aside.size() != 1 || files::read(dir + QLatin1Char('/') + aside.front()) != data.toByteArray())
            return fail("unreadable secrets file not kept aside");
    }

    // Once the store answers, it takes them all over, still without losing one.
    store.refuseAll = false;
    // A value different from the first one shows up a read that is still answered from the older
    // copy.
    if (!secrets.writeSecret(name, QStringLiteral("two"))) return fail("working store refused");
    held.insert(name, QStringLiteral("two"));
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (secrets.readSecret(it.key()) != it.value())
            return fail("a secret was lost on the way to the store");
    return {};
}

// Tests the on-device catalog copy with bytes that did not come from its own encoder, where
// catalogPage() tests it with songs it has just encoded.
QString catalogFile(QByteArrayView data) {
    const auto cache = decodeCatalogCache(data.toByteArray());
    reached(cache.has_value());
    if (!cache) return {};
    if (!finite(cache->fetched)) return fail("fetch time not finite");
    // The decoder reads lazily; what it takes must still be a whole, valid document.
    const auto document = strict(data);
    if (!document || !document->root.is_object()) return fail("a damaged catalog file was taken");
    const auto songs = json::arrayField(json::Object(document->root), "songs");
    // Every element of the list must have become a song; an element dropped without a word would
    // shrink the catalog unnoticed.
    if (qsizetype(songs->size()) != cache->songs.size()) return fail("catalog file lost songs");
    const auto back = decodeCatalogCache(encodeCatalogCache(*cache));
    // The fetch time is compared exactly, so the encoder has to write enough digits to give back
    // the same double.
    if (!back || back->fetched != cache->fetched || back->songs.size() != cache->songs.size())
        return fail("catalog file changed when written again");
    for (qsizetype i = 0; i < cache->songs.size(); ++i)
        if (!back->songs[i].sameFields(cache->songs[i])) return fail("a song changed when written again");
    return {};
}

// Uses the input twice, as the user's track file for song 7 and as the user's index, beside a good
// shipped file for the same song. This tests the choice between the two folders as well as the
// decoding.
QString lyricsStore(QByteArrayView data) {
    const QString dir = scratch(QStringLiteral("lyrics"));
    const LyricsStore::Folders folders{dir + QStringLiteral("/user"), dir + QStringLiteral("/shipped")};
    QDir().mkpath(folders.user);
    QDir().mkpath(folders.shipped);
    LyricsStore::Saved shipped;
    // A known text that can be recognised when the lookup falls back to the shipped folder.
    shipped.lyrics = QStringLiteral("[00:01.00]shipped");
    LyricsStore::IndexEntry entry;
    entry.id = 7;
    if (!files::writeAtomically(folders.shipped + QStringLiteral("/7.json"),
                                LyricsStore::encodeTrack(shipped, entry, 1)) ||
        !writeFile(folders.user + QStringLiteral("/7.json"), data) ||
        !writeFile(folders.user + QStringLiteral("/index.json"), data))
        return fail("scratch write failed");

    // The user's file wins when it is an object at all; otherwise the shipped one is used.
    const auto found = LyricsStore::lookup(folders, 7);
    const auto document = json::parse(data, nullptr, json::OutOfRange::Zero);
    const bool isObject = document && document->root.is_object();
    if (!found) return fail("no stored lyrics although the shipped file exists");
    // Tested in one direction only: a user file that is an object need not equal anything known,
    // so it is left to checkSaved() below.
    if (!isObject && !(*found == shipped))
        return fail("unusable user file did not fall back to the shipped one");
    reached(isObject);
    if (QString broken = checkSaved(*found); !broken.isEmpty()) return broken;

    // What was read survives being written by a refresh and read again.
    const QByteArray written = LyricsStore::encodeTrack(*found, entry, 1);
    // Parsed in the strict mode although the user's file was read in the lenient one: what the
    // application writes itself must pass the stricter reading.
    const auto again = strict(written);
    if (!again || !again->root.is_object()) return fail("stored lyrics do not encode");
    if (!(LyricsStore::readSaved(json::Object(again->root)) == *found))
        return fail("stored lyrics changed when written again");

    const LyricsStore::Status status = LyricsStore::readStatus(folders);
    // Each folder holds one track, 7.json. The index beside it must not be counted, and the user's
    // track counts even when its contents are unusable.
    if (status.user != 1 || status.bundled != 1) return fail("track files miscounted");
    // The time in the user's index may be missing but must be finite. The shipped folder has no
    // index here, so no time may be reported for it.
    if ((status.synced && !finite(*status.synced)) || status.bundledAt) return fail("index time wrong");

    // The ids an index lists survive a refresh writing them again.
    const QSet<qint64> ids = LyricsStore::knownIds(folders);
    QList<LyricsStore::IndexEntry> entries;
    // Only the id is filled in, since the ids are all that is compared afterwards.
    for (qint64 id : ids) {
        LyricsStore::IndexEntry e;
        e.id = id;
        entries.append(e);
    }
    if (!files::writeAtomically(folders.user + QStringLiteral("/index.json"),
                                LyricsStore::encodeIndex(1, entries.size(), entries)))
        return fail("scratch write failed");
    if (LyricsStore::knownIds(folders) != ids) return fail("index ids changed when written again");
    return {};
}

// Takes the client through signing in, scrobbling and now playing, with the input as the answer to
// every request. To get past sign-in one body must therefore carry both parts, as in
// {"token":"t","session":{"key":"k","name":"n"}}.
QString lastfmReply(QByteArrayView data) {
    const QByteArray body = data.toByteArray();
    const auto document = strict(data);
    json::Object reply;
    const bool isObject = document && document->root.get(reply) == simdjson::SUCCESS;
    // The mere presence of an error member makes the reply an error, whatever its type and
    // whatever else the object holds.
    const bool isError = isObject && json::field(reply, "error").has_value();

    // The file of scrobbles waiting to be sent is read with the same care.
    if (const auto waiting = decodeWaitingScrobbles(data)) {
        const auto back = decodeWaitingScrobbles(encodeWaitingScrobbles(*waiting));
        if (!back || *back != *waiting) return fail("waiting scrobbles changed when written again");
    }

    ReplyingHttp http(200, body);
    FakeSecretStore store;
    Secrets secrets(store, scratch(QStringLiteral("lastfm")));
    LastFMClient client(http, secrets);
    client.configure(QStringLiteral("key"), QString(), true);
    client.setCredentials(QStringLiteral("key"), QStringLiteral("secret"), true);
    // Error lines are expected in lower case throughout; an empty one passes.
    auto lowerError = [&client] { return client.error() == client.error().toLower(); };

    auto asking = client.beginAuth(); // the fake replies at once, so the task is done here
    // The token the client should now hold: {"token":"abc"} gives abc, while the same object with
    // an error member gives none.
    const QString token =
        isObject && !isError ? json::stringField(reply, "token").value_or(QString()) : QString();
    if (client.busy()) return fail("busy after the token request");
    if (client.pendingToken() != token) return fail("pending token differs from the reply's");
    // Exactly one of the two must be empty: a token without an error line, or an error line
    // without a token.
    if (token.isEmpty() == client.error().isEmpty() || !lowerError()) return fail("token error line wrong");
    reached(!token.isEmpty());
    // Without a token there is nothing to finish, so the check ends here, provided the client at
    // least shows a status line.
    if (token.isEmpty()) return client.statusText().isEmpty() ? fail("no status line") : QString();

    // The same reply now serves as the session answer. It must be done when the call returns, as
    // the test of busy() below expects.
    auto finishing = client.finishAuth(false);
    const auto session = isObject && !isError ? json::objectField(reply, "session") : std::nullopt;
    const auto key = session ? json::stringField(*session, "key") : std::nullopt;
    const auto name = session ? json::stringField(*session, "name") : std::nullopt;
    if (client.busy()) return fail("busy after the session request");
    // A session counts only when both texts are there. It then has to be taken whole: key and user
    // set, the pending token used up, no error left. Otherwise the token must stay pending, so
    // that the user can try again.
    if (key && name) {
        if (client.sessionKey() != *key || client.user() != *name || !client.pendingToken().isEmpty() ||
            !client.error().isEmpty())
            return fail("session from the reply not taken");
    } else if (client.error().isEmpty() || !lowerError() || client.pendingToken() != token) {
        return fail("session error line wrong");
    }
    // A reply may name an empty key, which passes the test above but leaves no session to scrobble
    // with.
    if (client.sessionKey().isEmpty()) return {};

    Song song;
    song.setId(1);
    song.setTitle(QStringLiteral("Song"));
    song.setNm(QStringLiteral("Song"));
    // Counted and not just flagged, so a callback that is never run and one that is run twice are
    // both caught.
    int calls = 0;
    bool accepted = false;
    // The callback writes to locals of this function, which works because the fake lets it run
    // before scrobble() returns.
    client.scrobble(song, 1'700'000'000, 200, [&](bool ok) {
        ++calls;
        accepted = ok;
    });
    if (calls != 1) return fail("scrobble answered other than once");
    // The callback and the error line must tell the same story: accepted goes with an empty line,
    // refused with a filled one.
    if (accepted != client.error().isEmpty() || !lowerError())
        return fail("scrobble result and error line disagree");
    if (isError && accepted) return fail("scrobble accepted from an error reply");
    client.updateNowPlaying(song, 200);
    if (!lowerError() || client.statusText().isEmpty()) return fail("now playing left a bad error line");
    return {};
}

// Plays a gateway that sends the input line by line, and after each line compares the client's
// state with what that frame should have led to. Time moves only when the manual clock is
// advanced.
QString discordFrames(QByteArrayView data) {
    ManualClock clock;
    MemoryConnector sockets;
    ReplyingHttp http(404, {});
    // Declared outside the block so that the first broken rule survives the end of the client.
    QString broken;
    {
        DiscordPresence presence(sockets, http, clock);
        // Opted in to the gateway: without it the card goes to the desktop app and no socket
        // ever opens.
        presence.configure(QStringLiteral("tok"), QStringLiteral("123"), true, true);
        // Moving the clock by nothing gives work that is already due a chance to run before the
        // gateway is declared unopened.
        if (sockets.sockets.empty() && !presence.hasSocket()) clock.advance(0);
        if (sockets.sockets.empty()) return fail("the gateway was never opened");
        // One frame per line, sent alternately as text and as binary messages.
        const QList<QByteArray> frames = data.toByteArray().split('\n');
        for (qsizetype i = 0; i < frames.size() && broken.isEmpty(); ++i) {
            if (!presence.hasSocket()) clock.advance(61); // the longest back-off
            // If there is still no socket after the longest wait, the client has given up for
            // good. The remaining frames have no receiver, and the input passes.
            if (sockets.sockets.empty() || !presence.hasSocket()) break;
            SocketState &socket = *sockets.sockets.back();
            // Remembered so that an answer to this very frame can be told from frames sent
            // earlier.
            const qsizetype sentBefore = socket.sent.size();
            if (i % 2 == 0)
                socket.inbox.push_back(QString::fromUtf8(frames[i]));
            else
                socket.inbox.push_back(frames[i]);
            // Resumes the client on this thread, and it runs until it waits again. The tests below
            // therefore see the state after this frame.
            socket.wake();

            // What the client reads: a text message arrives as text, so bytes that are not UTF-8
            // reach it mended.
            const auto frame =
                discord::parseFrame(i % 2 == 0 ? QString::fromUtf8(frames[i]).toUtf8() : frames[i]);
            // Accepted: the session got as far as READY on some frame; rejected: a frame the
            // reader refused, which drops the socket.
            if (!frame) reached(false);
            if (presence.identified()) reached(true);
            // The first broken rule of this chain is kept and ends the loop. A frame's sequence
            // number must be taken over, except for op 9 that cannot be resumed, since that ends
            // the session the number belongs to. Op 10, hello, must be answered at once with op 2
            // or 6. Ops 7 and 9 must drop the socket and schedule a new connection, and READY must
            // leave the client identified and connected.
            if (!gatewayStatuses.contains(presence.status()) &&
                !presence.status().startsWith(QLatin1String("discord refused")))
                broken = fail("unknown status line");
            else if (presence.backoff() < DiscordPresence::firstBackoff ||
                     presence.backoff() > DiscordPresence::longestBackoff)
                broken = fail("back-off out of range");
            else if (frame && frame->s && !(frame->op == 9 && !frame->resumable) &&
                     presence.seq() != frame->s)
                broken = fail("sequence number not taken");
            else if (frame && frame->op == 10 &&
                     (socket.sent.size() == sentBefore ||
                      !(socket.sent.back().contains(QLatin1String("\"op\":2")) ||
                        socket.sent.back().contains(QLatin1String("\"op\":6")))))
                broken = fail("hello not answered with identify or resume");
            else if (frame && (frame->op == 7 || frame->op == 9) &&
                     (presence.hasSocket() || !presence.reconnectScheduled()))
                broken = fail("reconnect request not followed");
            else if (frame && frame->op == 0 && frame->t == QLatin1String("READY") &&
                     (!presence.identified() || presence.status() != QLatin1String("connected")))
                broken = fail("ready did not connect");
            // Heartbeats and reconnects that are due.
            clock.advance(30);
        }
    }
    // The client was destroyed at the end of the block above. That is what allows the demand below
    // that every socket be closed, including the one in use until then.
    if (!broken.isEmpty()) return broken;
    for (const auto &socket : sockets.sockets) {
        if (!socket->closed) return fail("socket left open");
        if (QString why = checkSentFrames(*socket); !why.isEmpty()) return why;
    }
    return {};
}

// Checks the saved queue in three steps: decoded from bytes, fitted to a catalog, and loaded from
// a file.
QString savedQueue(QByteArrayView data) {
    const auto decoded = decodeSavedQueue(data);
    reached(decoded.has_value());
    if (decoded) {
        const SavedQueue &q = *decoded;
        // The value -1 stands for no current song. A queue of three songs allows -1 to 2, and an
        // empty one only -1.
        if (q.qIndex < -1 || q.qIndex >= q.queue.size()) return fail("queue index outside the queue");
        if (!finite(q.position) || q.position < 0) return fail("position not finite or negative");
        const auto back = decodeSavedQueue(encodeSavedQueue(q));
        if (!back || !(*back == q)) return fail("saved queue changed when written again");
        // Fitted to a catalog that holds only some of its songs, the index stays inside.
        QList<Song> catalog;
        // A small catalog with the ids 1 to 12, so small numbers in the input survive the fit and
        // others are dropped.
        for (qint64 id = 1; id <= 12; ++id) {
            Song song;
            song.setId(id);
            catalog.append(song);
        }
        const SavedQueue fitted = fitToCatalog(q, SongIndex(catalog));
        // Fitting 5, 40, 7 leaves 5 and 7, so the index must now be 0 or 1. With nothing left it
        // must be -1, and with something left -1 is no longer allowed.
        if (fitted.isEmpty() ? fitted.qIndex != -1
                             : (fitted.qIndex < 0 || fitted.qIndex >= fitted.queue.size()))
            return fail("fitted index outside the fitted queue");
        for (qint64 id : fitted.queue)
            if (id < 1 || id > 12) return fail("a song the catalog lacks survived the fit");
    }

    // Through the file: one that cannot be used is set aside whole, never overwritten.
    const QString dir = scratch(QStringLiteral("queue"));
    const QString path = dir + QStringLiteral("/queue.json");
    if (!writeFile(path, data)) return fail("scratch write failed");
    SavedQueueFile file(path);
    const auto loaded = file.load();
    // Both must be refused or both taken, and when taken they must be equal.
    if (loaded.has_value() != decoded.has_value() || (loaded && !(*loaded == *decoded)))
        return fail("loaded queue differs from decoded");
    // Loading alone has to set the file aside; unlike library(), this check does not save anything
    // first.
    if (!decoded) {
        const QStringList aside =
            QDir(dir).entryList({QStringLiteral("queue.json.unreadable-*")}, QDir::Files);
        if (aside.size() != 1 || files::read(dir + QLatin1Char('/') + aside.front()) != data.toByteArray())
            return fail("unusable queue file not kept aside");
    }
    return {};
}

// The list on disk is tested through its decoder and then through the class that keeps it,
// including the first write after a load.
QString waitingScrobbles(QByteArrayView data) {
    const auto decoded = decodeWaitingScrobbles(data);
    reached(decoded.has_value());
    if (decoded) {
        const auto back = decodeWaitingScrobbles(encodeWaitingScrobbles(*decoded));
        if (!back || *back != *decoded) return fail("waiting scrobbles changed when written again");
    }
    const QString dir = scratch(QStringLiteral("waiting"));
    const QString path = dir + QStringLiteral("/scrobbles.json");
    if (!writeFile(path, data)) return fail("scratch write failed");
    WaitingScrobbles list(path);
    list.load();
    // The list holds at most cap entries, so a longer file is cut down to that number. A file that
    // does not decode gives an empty list.
    const qsizetype expected = decoded ? std::min(decoded->size(), WaitingScrobbles::cap) : 0;
    if (list.size() != expected) return fail("loaded waiting list differs from decoded");
    // The first write keeps what could not be read, and what it writes reads back whole.
    list.append({QStringLiteral("a"), QStringLiteral("t"), {}, 0, 1});
    if (!decoded) {
        const QStringList aside =
            QDir(dir).entryList({QStringLiteral("scrobbles.json.unreadable-*")}, QDir::Files);
        if (aside.size() != 1 || files::read(dir + QLatin1Char('/') + aside.front()) != data.toByteArray())
            return fail("unreadable waiting file not kept aside");
    }
    // Read straight from the disk and not through the class, so an entry present only in memory
    // would be noticed.
    const auto written = files::read(path);
    const auto reread = written ? decodeWaitingScrobbles(*written) : std::nullopt;
    // Compares the entries themselves and their order, not just how many there are.
    if (!reread || *reread != list.all()) return fail("waiting file does not read back");
    return {};
}

// Sends the bytes through the inflater and the page reader and expects the two to agree on which
// bodies are damaged.
QString gzipBody(QByteArrayView data) {
    const auto inflated = gzip::inflate(data);
    reached(inflated.has_value());
    const auto page = VaultAPI::pageOf(data.toByteArray(), -1);
    if (gzip::isCompressed(data)) {
        // The page may fail although the body inflates, for instance when it holds no JSON. The
        // two are therefore compared by the message for a damaged body, not by success alone.
        if (inflated.has_value() !=
            (page.ok() ||
             page.error().description != QLatin1String("the vault sent a damaged compressed body")))
            return fail("page and inflate disagree about the body");
        if (inflated) {
            const auto plain = VaultAPI::pageOf(*inflated, -1);
            // Compression must make no difference: the inflated bytes sent plainly give the same
            // success and the same number of rows.
            if (plain.ok() != page.ok() || (plain && plain.value().rows.size() != page.value().rows.size()))
                return fail("compressed page reads other than its inflated bytes");
        }
    }
    // Both limits must be passed for a failure. For a 100 KiB input 40 times is under 4 MiB, so up
    // to 10 MiB is allowed; for 1 MiB the bound is 40 MiB.
    if (inflated && inflated->size() > 10 * 1024 * 1024 && inflated->size() > 40 * qsizetype(data.size()))
        return fail("inflated past the growth limit");
    // The last note stands, so the outcome recorded for this check is that of the page, not of the
    // inflater noted above.
    return checkPageShape(data, page);
}

namespace {

// A server that answers each request with the next scripted reply: Content-Range and body.
class ScriptedHttp : public net::HttpClient {
public:
    // The range comes first and the body second in each pair. Replies are taken from the front, so
    // the list shrinks as the script is played.
    QList<QPair<QByteArray, QByteArray>> replies;
    QList<qint64> starts; // the first row each request asked for
    int inFlight = 0;
    // The highest value inFlight ever had, because the count itself is back at 0 by the time the
    // check can look.
    int mostInFlight = 0;
    QCoro::Task<net::Result> send(net::Request request) override {
        // A Range of "20-29" records 20. A request without that header records nothing.
        for (const auto &[name, value] : request.headers)
            if (name == "Range") starts.append(value.split('-').value(0).toLongLong());
        mostInFlight = std::max(mostInFlight, ++inFlight);
        net::Response response;
        // Once the script has run out, the answer is 416, the HTTP status for a range that cannot
        // be satisfied, which gives the paging loop an end.
        if (replies.isEmpty()) {
            response.status = 416;
        } else {
            const auto [range, body] = replies.takeFirst();
            response.status = 206;
            response.body = body;
            // An empty range sends no header at all, which tests the case of a server that does
            // not report one.
            if (!range.isEmpty()) response.headers.append({"Content-Range", range});
        }
        --inFlight;
        co_return response;
    }
};

} // namespace

// Tests the Content-Range readers on one line first, then the paging loop that relies on them
// against a whole script of replies.
QString contentRange(QByteArrayView data) {
    // The header readers on the first line alone.
    const QByteArray first = data.toByteArray().split('\n').value(0);
    const qint64 total = VaultAPI::totalFromContentRange(first);
    const auto startRow = VaultAPI::firstRowOfContentRange(first);
    // The value -1 means that the header gives no total; anything lower is not a valid answer.
    if (total < -1) return fail("negative total");
    // When the header names no first row, the count is taken as if the rows began at 0.
    if (const auto rows = VaultAPI::rowsFromContentRange(first, startRow.value_or(0)); rows && *rows < 0)
        return fail("negative row count");

    // The paging loop against replies "range\nbody" separated by blank lines.
    ScriptedHttp http;
    // Replies are parted by the byte 0x1e. Within one, the first line is the range and the rest
    // the body; without a line break it is all range and the body is empty.
    for (const QByteArray &reply : data.toByteArray().split('\x1e')) {
        const qsizetype cut = reply.indexOf('\n');
        http.replies.append({cut < 0 ? reply : reply.left(cut), cut < 0 ? QByteArray() : reply.mid(cut + 1)});
    }
    // Taken before the read starts, because the fake uses up its replies as it goes.
    const qsizetype scripted = http.replies.size();
    VaultAPI api(http, VaultAPI::Endpoints{QStringLiteral("https://rest.test/rest/v1/songs?"), {}, {}, {}});
    // A low limit keeps each input quick and lets a script reach it; the same number is tested
    // after the read.
    api.setRowLimit(200);
    // Stays at -1 until a reply reports a total.
    qint64 lastTotal = -1;
    qint64 rowsSeen = 0;
    // The callback keeps the last total that was known and the newest row count, for comparison
    // with the final result. A later reply without a total does not erase an earlier one.
    VaultAPI::PagedRead read{QStringLiteral("select=id"),
                             10,
                             [&](qint64 rowsSoFar, qint64 reported) {
                                 if (reported >= 0) lastTotal = reported;
                                 rowsSeen = rowsSoFar;
                             },
                             {}};
    // The read need not be over when the call returns, so this runs the event loop until it is.
    // The callback refers to locals of this function and must not outlive them.
    const auto result = QCoro::waitFor(api.readPages(std::move(read)));
    // Lets anything still running on the global thread pool end, so that no work carries over into
    // the tests below or the next input.
    QThreadPool::globalInstance()->waitForDone();
    reached(result.ok());
    if (http.mostInFlight > 1) return fail("two requests at once");
    // The script's end answers 416, which ends the read. Before it, one request asked on a
    // header's word may have been dropped when the body did not match the header.
    if (http.starts.size() > scripted + 2) return fail("asked again after the script ended");
    for (qsizetype i = 1; i < http.starts.size(); ++i)
        if (http.starts[i] < 0) return fail("a negative row asked for");
    if (result) {
        if (result.value() > 200) return fail("read past the row limit");
        if (result.value() != rowsSeen) return fail("rows returned differ from rows reported");
        // With a total of 30 reported, a successful read of 20 rows is a failure, as the caller
        // would take a partial list for the whole. More rows than the total are allowed.
        if (lastTotal >= 0 && result.value() < lastTotal)
            return fail("a table short of its total taken as whole");
    } else if (result.error().description.isEmpty() ||
               result.error().description != result.error().description.toLower()) {
        return fail("read error is not a short lower-case text");
    }
    return {};
}

// Starts with three waiting scrobbles and one reply, and checks that they leave the list only when
// the reply is a real answer about them.
QString lastfmBatch(QByteArrayView data) {
    // The first line is the HTTP status, the rest the body of every reply.
    const QByteArray bytes = data.toByteArray();
    const qsizetype cut = bytes.indexOf('\n');
    // Text that is no number gives 0, and the value is held between 0 and 999. Without a line
    // break the whole input is the status and the body is empty.
    const int status = std::clamp(bytes.left(cut < 0 ? bytes.size() : cut).trimmed().toInt(), 0, 999);
    const QByteArray body = cut < 0 ? QByteArray() : bytes.mid(cut + 1);

    const QString dir = scratch(QStringLiteral("lastfm-batch"));
    // Three entries that differ in title and by one second in time, so none of them can pass for a
    // repeat of another.
    QList<WaitingScrobble> kept;
    for (int n = 1; n <= 3; ++n)
        kept.append({QStringLiteral("a"), QStringLiteral("t%1").arg(n), {}, 200, 1'700'000'000 + n});
    const QString path = dir + QStringLiteral("/scrobbles.json");
    // The file has to exist before the client is pointed at it below.
    if (!files::writeAtomically(path, encodeWaitingScrobbles(kept))) return fail("scratch write failed");

    ReplyingHttp http(status, body);
    FakeSecretStore store;
    Secrets secrets(store, dir);
    // The secret and the session are stored before the client is set up, so that it starts as one
    // already signed in.
    secrets.writeSecret(QStringLiteral("lastfm.secret"), QStringLiteral("secret"));
    secrets.writeSecret(QStringLiteral("lastfm.session"), QStringLiteral("sk"));
    LastFMClient client(http, secrets);
    client.configure(QStringLiteral("key"), QStringLiteral("u"), true);
    client.setWaitingFile(path);
    client.sendWaiting(); // the fake answers at once, so the whole send is over here

    const auto document = strict(body);
    json::Object reply;
    const bool isObject = document && document->root.get(reply) == simdjson::SUCCESS;
    const auto code = isObject ? json::int64Field(reply, "error") : std::nullopt;
    const bool twoHundred = status >= 200 && status <= 299;
    const auto scrobbles = isObject ? json::objectField(reply, "scrobbles") : std::nullopt;
    // A real answer needs all of this: a status from 200 to 299, no numeric error code, and a
    // scrobbles object that holds an @attr object.
    const bool answered = twoHundred && !code && scrobbles && json::objectField(*scrobbles, "@attr");
    // Codes 6 and 7 count as a verdict on the tracks themselves, so dropping tracks is allowed
    // there. With status 429 or 500 and above the trouble lies with the server or the rate, so
    // error 6 sent with 503 must keep all three.
    const bool perTrack = code && (*code == 6 || *code == 7) && status < 500 && status != 429;
    reached(client.waiting() < 3);
    // Works one way only: keeping scrobbles is never wrong here, losing one without a valid reason
    // is.
    if (client.waiting() < 3 && !answered && !perTrack)
        return fail("scrobbles dropped on a reply that is no answer");
    if (client.waiting() > 3) return fail("scrobbles multiplied");
    if (client.error() != client.error().toLower()) return fail("error line not lower case");
    const auto onDisk = files::read(path);
    const auto listed = onDisk ? decodeWaitingScrobbles(*onDisk) : std::nullopt;
    // The file must match the list in memory after the send, or a later start would send scrobbles
    // twice or miss some.
    if (!listed || listed->size() != client.waiting()) return fail("waiting file and list disagree");
    return {};
}

// Reading also clears the note, so a check that never calls reached() gives None and not the
// outcome of the input before it.
Path takePath() {
    return std::exchange(g_path, Path::None);
}

// Built on the first call, so it does not depend on the order in which files initialise their
// globals. The list then lasts until the process ends, so references to it stay valid.
const QList<Target> &targets() {
    static const QList<Target> all = {
        {"catalog_page", catalogPage},
        {"lyric_ids", lyricIds},
        {"detail", detail},
        {"library", library},
        {"settings", settings},
        {"secrets", secrets},
        {"catalog_file", catalogFile},
        {"lyrics_store", lyricsStore},
        {"lastfm_reply", lastfmReply},
        {"discord_frames", discordFrames},
        {"saved_queue", savedQueue},
        {"waiting_scrobbles", waitingScrobbles},
        {"gzip_body", gzipBody},
        {"content_range", contentRange},
        {"lastfm_batch", lastfmBatch},
        {"discord_ipc", discordIpc},
        {"image_data", imageData},
        {"launch_profile", launchProfile},
    };
    return all;
}

// Compares the full name byte for byte, so case matters. An unknown name gives a null pointer,
// which the caller must test before calling the check.
Check checkNamed(QByteArrayView name) {
    for (const Target &target : targets())
        if (name == QByteArrayView(target.name)) return target.check;
    return nullptr;
}

} // namespace readersfuzz
