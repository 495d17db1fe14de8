/*
 * Turns the user's records into JSON bytes and back. Encoding walks the library in a fixed key
 * order and sorts the maps, while lists keep their own order because it carries meaning. Decoding
 * parses the bytes, then a Decoder checks and copies one value after another, and a single bad
 * value rejects the whole library. The key names appear once in encodeLibrary() and once in
 * Decoder, and the two must agree for a saved library to load again.
 */
#include "library/library.h"

#include "platform/json.h"

#include <algorithm>

using namespace std::string_view_literals;

namespace {

// Keys in numeric order, so the same library always gives the same bytes.
template <typename T> QStringList sortedKeys(const QHash<QString, T> &map) {
    QStringList keys = map.keys();
    // QHash iterates in no dependable order, hence the sort. A shorter key goes first and equal
    // lengths compare as text, so "9" comes before "10", which plain text order would reverse.
    // This equals numeric order for non-negative ids without leading zeros, the form songKey()
    // gives them.
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return keys;
}

void writeIds(json::Writer &w, const QList<qint64> &ids) {
    w.startArray();
    for (qint64 id : ids)
        w.int64(id);
    w.endArray();
}

// Decoding stops at the first fault; the message names where it was found.
struct Decoder {
    QString error;

    // Returns false in every case, so a caller can record the fault and give up in one return
    // statement.
    bool fail(const QString &where, const char *what) {
        error = where + QLatin1String(": ") + QLatin1String(what);
        return false;
    }

    // On success out is a view into the parsed document, not a copy, so it must not outlive that
    // document.
    bool object(const json::Object &parent, std::string_view key, const QString &where, json::Object &out) {
        const auto element = json::field(parent, key);
        if (!element) return fail(where, "missing");
        if (element->get(out) != simdjson::SUCCESS) return fail(where, "not an object");
        return true;
    }

    bool array(const json::Object &parent, std::string_view key, const QString &where, json::Array &out) {
        const auto element = json::field(parent, key);
        if (!element) return fail(where, "missing");
        if (element->get(out) != simdjson::SUCCESS) return fail(where, "not an array");
        return true;
    }

    bool integer(const json::Element &element, const QString &where, qint64 &out) {
        // simdjson picks its reader by the exact type, and qint64 can be a different type from
        // int64_t of the same width, so the value is read here first. A number written as 3.0, or
        // one beyond 64 signed bits, is refused.
        int64_t value = 0;
        if (element.get(value) != simdjson::SUCCESS) return fail(where, "not an integer");
        out = value;
        return true;
    }

    bool integer(const json::Object &parent, std::string_view key, const QString &where, qint64 &out) {
        const auto element = json::field(parent, key);
        return element ? integer(*element, where, out) : fail(where, "missing");
    }

    bool number(const json::Element &element, const QString &where, double &out) {
        const auto value = json::asDouble(element);
        if (!value) return fail(where, "not a number");
        out = *value;
        return true;
    }

    bool number(const json::Object &parent, std::string_view key, const QString &where, double &out) {
        const auto element = json::field(parent, key);
        return element ? number(*element, where, out) : fail(where, "missing");
    }

    bool text(const json::Object &parent, std::string_view key, const QString &where, QString &out) {
        const auto element = json::field(parent, key);
        std::string_view value;
        if (!element) return fail(where, "missing");
        if (element->get(value) != simdjson::SUCCESS) return fail(where, "not a string");
        out = json::toQString(value);
        return true;
    }

    bool ids(const json::Array &array, const QString &where, QList<qint64> &out) {
        out.reserve(qsizetype(array.size()));
        for (json::Element element : array) {
            qint64 id = 0;
            // The place grows as calls nest, without an index: a bad song in a playlist is
            // reported as "playlists[].songs[]: not an integer".
            if (!integer(element, where + QLatin1String("[]"), id)) return false;
            out.append(id);
        }
        return true;
    }

    bool playlist(const json::Element &element, const QString &where, Playlist &out) {
        json::Object object;
        if (element.get(object) != simdjson::SUCCESS) return fail(where, "not an object");
        json::Array songs;
        // The order matters: array() must fill songs before ids() walks it. The chain stops at the
        // first false, so the error keeps naming the first fault.
        return text(object, "id", where + QLatin1String(".id"), out.id) &&
               text(object, "name", where + QLatin1String(".name"), out.name) &&
               array(object, "songs", where + QLatin1String(".songs"), songs) &&
               ids(songs, where + QLatin1String(".songs"), out.songs) &&
               number(object, "created", where + QLatin1String(".created"), out.created);
    }

    bool historyEntry(const json::Element &element, const QString &where, HistoryEntry &out) {
        json::Object object;
        if (element.get(object) != simdjson::SUCCESS) return fail(where, "not an object");
        return integer(object, "id", where + QLatin1String(".id"), out.id) &&
               number(object, "at", where + QLatin1String(".at"), out.at);
    }

    bool download(const json::Element &element, const QString &where, DownloadInfo &out) {
        json::Object object;
        if (element.get(object) != simdjson::SUCCESS) return fail(where, "not an object");
        return text(object, "rel", where + QLatin1String(".rel"), out.rel) &&
               number(object, "at", where + QLatin1String(".at"), out.at) &&
               integer(object, "size", where + QLatin1String(".size"), out.size);
    }

    bool library(const json::Element &root, Library &out) {
        json::Object top;
        if (root.get(top) != simdjson::SUCCESS) return fail(QStringLiteral("library"), "not an object");

        json::Array likes, playlists, history;
        json::Object likedAt, playCounts, downloads;
        // All six containers are fetched before their contents are looked at, so a missing
        // "downloads" is reported even when "likes" also holds a bad entry.
        if (!array(top, "likes", QStringLiteral("likes"), likes) ||
            !object(top, "likedAt", QStringLiteral("likedAt"), likedAt) ||
            !array(top, "playlists", QStringLiteral("playlists"), playlists) ||
            !array(top, "history", QStringLiteral("history"), history) ||
            !object(top, "playCounts", QStringLiteral("playCounts"), playCounts) ||
            !object(top, "downloads", QStringLiteral("downloads"), downloads))
            return false;

        if (!ids(likes, QStringLiteral("likes"), out.likes)) return false;
        // Keys are taken as they stand, without a check that they are numbers or that the song is
        // in likes. If a key occurs twice, the later value replaces the earlier one.
        for (auto [key, value] : likedAt) {
            double at = 0;
            if (!number(value, QStringLiteral("likedAt"), at)) return false;
            out.likedAt.insert(json::toQString(key), at);
        }
        for (json::Element element : playlists) {
            // A fresh value for each element, since ids() appends to the song list it is given and
            // would otherwise carry songs over from the playlist before.
            Playlist playlist;
            // The local variable hides the method of the same name, so this-> is needed to call
            // it.
            if (!this->playlist(element, QStringLiteral("playlists[]"), playlist)) return false;
            out.playlists.append(std::move(playlist));
        }
        out.history.reserve(qsizetype(history.size()));
        // Entries keep the order of the file, oldest first, and Library::historyLimit is not
        // applied here.
        for (json::Element element : history) {
            HistoryEntry entry;
            if (!historyEntry(element, QStringLiteral("history[]"), entry)) return false;
            out.history.append(entry);
        }
        for (auto [key, value] : playCounts) {
            qint64 count = 0;
            if (!integer(value, QStringLiteral("playCounts"), count)) return false;
            out.playCounts.insert(json::toQString(key), count);
        }
        for (auto [key, value] : downloads) {
            DownloadInfo info;
            // The place names the map but not the song, so an entry without its path is reported
            // as "downloads.rel: missing".
            if (!download(value, QStringLiteral("downloads"), info)) return false;
            out.downloads.insert(json::toQString(key), std::move(info));
        }
        return true;
    }
};

} // namespace

// Empty lists and maps are still written, because decodeLibrary() refuses a file that lacks one of
// the keys. For the same reason, a new key made required there would turn away files saved before
// it was added.
QByteArray encodeLibrary(const Library &library) {
    json::Writer w;
    w.startObject();
    w.key("likes"sv);
    writeIds(w, library.likes);

    w.key("likedAt"sv).startObject();
    for (const QString &key : sortedKeys(library.likedAt))
        w.key(key).number(library.likedAt.value(key));
    w.endObject();

    w.key("playlists"sv).startArray();
    for (const Playlist &p : library.playlists) {
        w.startObject();
        w.key("id"sv).string(p.id);
        w.key("name"sv).string(p.name);
        w.key("songs"sv);
        writeIds(w, p.songs);
        w.key("created"sv).number(p.created);
        w.endObject();
    }
    w.endArray();

    w.key("history"sv).startArray();
    for (const HistoryEntry &entry : library.history)
        w.startObject().key("id"sv).int64(entry.id).key("at"sv).number(entry.at).endObject();
    w.endArray();

    w.key("playCounts"sv).startObject();
    for (const QString &key : sortedKeys(library.playCounts))
        w.key(key).int64(library.playCounts.value(key));
    w.endObject();

    w.key("downloads"sv).startObject();
    for (const QString &key : sortedKeys(library.downloads)) {
        // On a const QHash the operator returns a copy and inserts nothing; binding it to a const
        // reference keeps that copy alive for the rest of the loop body.
        const DownloadInfo &info = library.downloads[key];
        w.key(key).startObject();
        w.key("rel"sv).string(info.rel);
        w.key("at"sv).number(info.at);
        w.key("size"sv).int64(info.size);
        w.endObject();
    }
    w.endObject();

    w.endObject();
    return w.bytes();
}

// The document stays in scope for the whole walk because the decoder reads through views into it,
// while the Library receives its own strings. A library filled only in part when a fault turns up
// is dropped, so the caller gets all of it or nothing.
std::optional<Library> decodeLibrary(QByteArrayView bytes, QString *error) {
    const auto document = json::parse(bytes, error);
    if (!document) return std::nullopt;
    Decoder decoder;
    Library library;
    if (!decoder.library(document->root, library)) {
        if (error) *error = decoder.error;
        return std::nullopt;
    }
    return library;
}
