#include "lyrics/lyricsstore.h"

#include "catalog/songrow.h"
#include "catalog/texts.h"
#include "catalog/vaultapi.h"
#include "catalog/vaultprofile.h"
#include "platform/clock.h"
#include "platform/files.h"

#include <QDir>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <limits>
#include <utility>

#include <QCoro/QCoroFuture>

namespace LyricsStore {

using namespace std::string_view_literals;

namespace {

const QString indexName = QStringLiteral("index.json");

QString trackFileName(qint64 id) {
    return QString::number(id) + QStringLiteral(".json");
}

// A reset clears the user folder while a refresh may still be writing into it. Each clear moves
// the folder's epoch on, and a refresh writes a file or its index only under this lock and
// only while the epoch it started in holds: nothing it writes outlives the clear, no index
// names a file the clear removed, and the clear waits for one file at most.
struct FolderEpochs {
    QMutex lock;
    QHash<QString, quint64> epochs;
};

FolderEpochs &folderEpochs() {
    static FolderEpochs shared;
    return shared;
}

quint64 epochOf(const QString &folder) {
    FolderEpochs &all = folderEpochs();
    const QMutexLocker locked(&all.lock);
    return all.epochs.value(QDir::cleanPath(folder));
}

// Runs write unless the folder was cleared since epoch; whether it ran.
template <typename Write> bool whileNotCleared(const QString &folder, quint64 epoch, Write write) {
    FolderEpochs &all = folderEpochs();
    const QMutexLocker locked(&all.lock);
    if (all.epochs.value(QDir::cleanPath(folder)) != epoch) return false;
    write();
    return true;
}

const QString clearedMessage = QStringLiteral("the lyrics were cleared while it ran");

// An optional sign and at least one ASCII digit, fitting in 64 bits.
std::optional<qint64> decimalInteger(QStringView text) {
    qsizetype digitsFrom = 0;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-')))
        digitsFrom = 1;
    if (digitsFrom == text.size()) return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<json::Document> readObjectFile(const QString &path) {
    const auto bytes = files::read(path);
    if (!bytes) return std::nullopt;
    // Lyric files hold archive rows as they came.
    auto document = json::parse(*bytes, nullptr, json::OutOfRange::Zero);
    if (!document || !document->root.is_object()) return std::nullopt;
    return document;
}

// A JSON number cut to its whole part; values beyond 64 bits saturate.
qint64 wholeNumber(const json::Element &value) {
    switch (value.type()) {
    case simdjson::dom::element_type::INT64:
        return int64_t(value);
    case simdjson::dom::element_type::UINT64:
        return std::numeric_limits<qint64>::max();
    case simdjson::dom::element_type::DOUBLE: {
        const double d = std::trunc(double(value));
        if (d >= 9223372036854775808.0) return std::numeric_limits<qint64>::max();
        if (d < -9223372036854775808.0) return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    default:
        return 0;
    }
}

bool truthOf(const json::Element &value) {
    switch (value.type()) {
    case simdjson::dom::element_type::BOOL:
        return bool(value);
    case simdjson::dom::element_type::INT64:
        return int64_t(value) != 0;
    case simdjson::dom::element_type::UINT64:
        return uint64_t(value) != 0;
    case simdjson::dom::element_type::DOUBLE:
        return double(value) != 0;
    default:
        return false;
    }
}

QString textOr(const std::optional<json::Element> &value) {
    std::string_view text;
    if (value && value->get(text) == simdjson::SUCCESS) return json::toQString(text);
    return {};
}

// A word as [s, e, text] or as an object with s/start, e/end and text/word; a key that is
// present decides, even when its value is unusable.
std::optional<WordTiming> readWord(const json::Element &element) {
    json::Array array;
    if (element.get(array) == simdjson::SUCCESS) {
        if (array.size() < 3) return std::nullopt;
        const auto s = json::asDouble(array.at(0).value_unsafe());
        const auto e = json::asDouble(array.at(1).value_unsafe());
        if (!s || !e) return std::nullopt;
        return WordTiming{*s, *e, textOr(array.at(2).value_unsafe())};
    }
    json::Object object;
    if (element.get(object) != simdjson::SUCCESS) return std::nullopt;
    auto firstPresent = [&object](std::string_view a, std::string_view b) {
        auto value = json::field(object, a);
        return value ? value : json::field(object, b);
    };
    const auto start = firstPresent("s", "start");
    const auto end = firstPresent("e", "end");
    const auto s = start ? json::asDouble(*start) : std::nullopt;
    const auto e = end ? json::asDouble(*end) : std::nullopt;
    if (!s || !e) return std::nullopt;
    return WordTiming{*s, *e, textOr(firstPresent("text", "word"))};
}

qint64 countTrackFiles(const QString &folder) {
    if (folder.isEmpty()) return 0;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    qint64 count = 0;
    for (const QString &name : names)
        if (name.endsWith(QLatin1String(".json")) && decimalInteger(QStringView(name).chopped(5))) ++count;
    return count;
}

std::optional<double> syncedOf(const QString &folder) {
    if (folder.isEmpty()) return std::nullopt;
    const auto index = readObjectFile(QDir(folder).filePath(indexName));
    if (!index) return std::nullopt;
    return json::doubleField(index->root.get_object().value_unsafe(), "synced");
}

// Runs on a worker thread: the page's rows are only read, and nothing else touches them. Stops
// at the first file the folder's clear forbids; what was written before it is listed.
QList<IndexEntry> writePage(const QString &folder, quint64 epoch, const VaultAPI::Page &page, double now,
                            const QString &defaultAuthor) {
    QList<IndexEntry> written;
    const QDir dir(folder);
    const auto saved = qint64(std::floor(now));
    for (const json::Object &row : page.rows) {
        const Detail detail = detailFromRow(row, now);
        if (!detail.lyrics) continue;
        IndexEntry entry;
        entry.id = detail.id;
        entry.title = trimSpacesAndTabs(json::stringField(row, "title").value_or(QString()));
        const auto author = json::stringField(row, "author");
        entry.author = author ? trimSpacesAndTabs(*author) : defaultAuthor;
        if (auto era = json::stringField(row, "era"); era && !era->isEmpty()) entry.era = std::move(era);
        entry.dur = intValue(json::field(row, "duration_seconds"));
        entry.words = detail.words.has_value();
        // A failed write is ignored: the track still counts and is listed. Each file replaces
        // its old one in one step; the disk is waited for once, before the new index.
        const QByteArray bytes = encodeTrack(detail.lyricFields(), entry, saved);
        if (!whileNotCleared(folder, epoch,
                             [&] { files::replaceQuickly(dir.filePath(trackFileName(entry.id)), bytes); }))
            break;
        written.append(std::move(entry));
    }
    return written;
}

// Whether the index was written: not once the folder was cleared.
bool writeIndex(const QString &folder, quint64 epoch, const QByteArray &bytes) {
    // The index only names files that are on the disk, even after a power cut. It is a
    // convenience for the next start; the track files are already there.
    files::syncFolder(folder);
    return whileNotCleared(folder, epoch,
                           [&] { files::writeAtomically(QDir(folder).filePath(indexName), bytes); });
}

} // namespace

QByteArray encodeTrack(const Saved &lyrics, const IndexEntry &entry, qint64 saved) {
    json::Writer w;
    w.startObject();
    w.key("lyrics"sv).string(lyrics.lyrics.value_or(QString()));
    w.key("offsetMs"sv).int64(lyrics.offsetMs);
    w.key("estimated"sv).boolean(lyrics.estimated);
    w.key("id"sv).int64(entry.id);
    w.key("title"sv).string(entry.title);
    w.key("author"sv).string(entry.author);
    w.key("dur"sv).int64(entry.dur);
    w.key("saved"sv).int64(saved);
    if (lyrics.words) {
        w.key("words"sv).startArray();
        for (const WordTiming &word : *lyrics.words)
            w.startArray().number(word.s).number(word.e).string(word.text).endArray();
        w.endArray();
    }
    if (lyrics.startSec) w.key("startSec"sv).number(*lyrics.startSec);
    if (lyrics.lyricsSource) w.key("lyricsSource"sv).string(*lyrics.lyricsSource);
    if (entry.era) w.key("era"sv).string(*entry.era);
    w.endObject();
    return w.bytes();
}

QByteArray encodeIndex(qint64 synced, qint64 count, const QList<IndexEntry> &entries) {
    // A track met twice keeps one member, the later row's, at its first place.
    QList<IndexEntry> songs;
    QHash<qint64, qsizetype> at;
    for (const IndexEntry &entry : entries) {
        if (const auto it = at.constFind(entry.id); it != at.cend()) {
            songs[*it] = entry;
        } else {
            at.insert(entry.id, songs.size());
            songs.append(entry);
        }
    }
    json::Writer w;
    w.startObject();
    w.key("synced"sv).int64(synced);
    w.key("count"sv).int64(count);
    w.key("songs"sv).startObject();
    for (const IndexEntry &entry : songs) {
        w.key(QString::number(entry.id)).startObject();
        w.key("t"sv).string(entry.title);
        w.key("a"sv).string(entry.author);
        w.key("e"sv);
        if (entry.era)
            w.string(*entry.era);
        else
            w.null();
        w.key("d"sv).int64(entry.dur);
        w.key("w"sv).boolean(entry.words);
        w.endObject();
    }
    w.endObject();
    w.endObject();
    return w.bytes();
}

Folders Folders::of(const QString &dataFolder, const VaultProfile &profile) {
    return {QDir(dataFolder).filePath(QStringLiteral("lyrics")), profile.lyricsBundleFolder()};
}

QString syncQuery() {
    return QStringLiteral("select=id,title,author,era,duration_seconds,lyrics,source_metadata"
                          "&lyrics=not.is.null&lyrics=neq.&order=id.asc");
}

Saved readSaved(const json::Object &object) {
    Saved saved;
    if (const auto lyrics = json::stringField(object, "lyrics")) {
        const QString trimmed = lyrics->trimmed();
        if (!trimmed.isEmpty()) saved.lyrics = trimmed;
    }
    if (const auto words = json::arrayField(object, "words")) {
        QList<WordTiming> list;
        for (json::Element element : *words)
            if (auto word = readWord(element)) list.append(std::move(*word));
        if (!list.isEmpty()) saved.words = std::move(list);
    }
    if (const auto offset = json::field(object, "offsetMs")) saved.offsetMs = wholeNumber(*offset);
    if (const auto estimated = json::field(object, "estimated")) saved.estimated = truthOf(*estimated);
    saved.startSec = json::doubleField(object, "startSec");
    saved.lyricsSource = json::stringField(object, "lyricsSource");
    return saved;
}

std::optional<Saved> lookup(const Folders &folders, qint64 id) {
    for (const QString &folder : {folders.user, folders.shipped}) {
        if (folder.isEmpty()) continue;
        const auto document = readObjectFile(QDir(folder).filePath(trackFileName(id)));
        if (!document) continue;
        return readSaved(document->root.get_object().value_unsafe());
    }
    return std::nullopt;
}

Detail applySaved(const Folders &folders, Detail detail) {
    const qint64 id = detail.id;
    return applySavedLyrics(std::move(detail), lookup(folders, id));
}

Status readStatus(const Folders &folders) {
    return {countTrackFiles(folders.user), countTrackFiles(folders.shipped), syncedOf(folders.user),
            syncedOf(folders.shipped)};
}

QSet<qint64> knownIds(const Folders &folders) {
    QSet<qint64> ids;
    for (const QString &folder : {folders.shipped, folders.user}) {
        if (folder.isEmpty()) continue;
        const auto index = readObjectFile(QDir(folder).filePath(indexName));
        if (!index) continue;
        const auto songs = json::objectField(index->root.get_object().value_unsafe(), "songs");
        if (!songs) continue;
        for (const auto member : *songs)
            if (const auto id = decimalInteger(json::toQString(member.key))) ids.insert(*id);
    }
    return ids;
}

void clear(const Folders &folders) {
    if (folders.user.isEmpty()) return;
    FolderEpochs &all = folderEpochs();
    const QMutexLocker locked(&all.lock);
    all.epochs[QDir::cleanPath(folders.user)] += 1;
    QDir(folders.user).removeRecursively();
}

QCoro::Task<SyncResult> sync(VaultAPI &api, Folders folders, Progress progress, const Clock &clock) {
    const quint64 epoch = epochOf(folders.user);
    if (folders.user.isEmpty() || !QDir().mkpath(folders.user))
        co_return SyncResult{0, QStringLiteral("could not create the lyrics folder")};
    const QString defaultAuthor = VaultProfile::active().defaultArtist;

    // Filled by the pages' work, one page after the other, and read once the read is over:
    // page k's files are written while page k + 1 is on its way.
    auto written = std::make_shared<QList<IndexEntry>>();
    VaultAPI::PagedRead read{
        syncQuery(), syncPageSize, std::move(progress),
        [written, folder = folders.user, epoch, &clock, defaultAuthor](const VaultAPI::Page &page, qint64) {
            *written += writePage(folder, epoch, page, clock.now(), defaultAuthor);
        }};
    auto reading = api.readPages(std::move(read));
    const auto result = co_await reading;
    const auto count = qint64(written->size());
    // The rest of the table is still read after a clear, but nothing of it is kept.
    if (epochOf(folders.user) != epoch) co_return SyncResult{count, clearedMessage};
    if (!result) co_return SyncResult{count, result.error().description};

    // Encoding tens of thousands of entries would hold the screens still: it runs with the write.
    // The entries are freed there too, taken out of the shared list: freeing them where the
    // last reference happens to go (on the main thread) measured up to 17 ms.
    QFuture<bool> indexing = QtConcurrent::run(
        [folder = folders.user, epoch, synced = qint64(std::floor(clock.now())), count, written] {
            const QList<IndexEntry> entries = std::exchange(*written, {});
            return writeIndex(folder, epoch, encodeIndex(synced, count, entries));
        });
    if (!co_await indexing) co_return SyncResult{count, clearedMessage};
    co_return SyncResult{count, std::nullopt};
}

} // namespace LyricsStore
