// Searching inside every lyric: a generated bundle of 30,000 songs' lyrics (timed and untimed,
// choruses repeated, some accented words), then the index's build, its saved and held sizes
// against the lyrics text, a start that reads the saved index, and remembered lines typed key
// by key, each keystroke timed from the text to the ranked hits and their shown lines.

#include "catalog/texts.h"
#include "lyrics/lyricsindex.h"
#include "lyrics/lyricsstore.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int songCount = 30'000;
// Larger than songCount, so 20,000 catalog entries have no lyrics. The fill loop in main relies on
// catalogSize being no smaller, or some songs with lyrics would be left out of the catalog.
constexpr int catalogSize = 50'000;
constexpr int typedLines = 300;
constexpr int shownHits = 20;

// Returns 12,000 entries: fifteen short function words first, then words built of one to three
// syllables, each an onset, a vowel and a coda. The order matters because pickWord favours low
// positions. Nothing checks for duplicates, so the number of distinct words can be lower.
QStringList makeWords(QRandomGenerator &random) {
    static const char *onsets[] = {"b",  "br", "c",  "ch", "d", "f", "fl", "g", "gl", "h",
                                   "j",  "k",  "l",  "m",  "n", "p", "pr", "r", "s",  "sh",
                                   "st", "t",  "th", "tr", "v", "w", "y",  "z"};
    static const char *vowels[] = {"a", "e", "i", "o", "u", "ai", "ea", "ou", "é", "ö"};
    static const char *codas[] = {"", "", "n", "r", "s", "t", "nd", "st", "ng", "ll", "ck", "m"};
    QStringList words{QStringLiteral("the"), QStringLiteral("a"),   QStringLiteral("and"),
                      QStringLiteral("i"),   QStringLiteral("you"), QStringLiteral("to"),
                      QStringLiteral("in"),  QStringLiteral("of"),  QStringLiteral("my"),
                      QStringLiteral("we"),  QStringLiteral("me"),  QStringLiteral("it"),
                      QStringLiteral("on"),  QStringLiteral("all"), QStringLiteral("don't")};
    while (words.size() < 12'000) {
        QString word;
        const int syllables = 1 + int(random.bounded(3));
        for (int s = 0; s < syllables; ++s) {
            word += QString::fromUtf8(onsets[random.bounded(int(std::size(onsets)))]);
            // Accents are rare: one vowel in twenty.
            const int vowel = random.bounded(20) == 0 ? 8 + int(random.bounded(2)) : int(random.bounded(8));
            word += QString::fromUtf8(vowels[vowel]);
            word += QString::fromUtf8(codas[random.bounded(int(std::size(codas)))]);
        }
        words.append(word);
    }
    return words;
}

// Common words far more often than rare ones, roughly as in sung text.
QString pickWord(const QStringList &words, QRandomGenerator &random) {
    // Cubing a uniform draw pushes picks towards the front of the list. With 12,000 words, u = 0.5
    // gives 0.125 * 12,000 = 1,500, so half of the picks fall in the first 1,500 words, and about
    // one in nine in the fifteen function words.
    const double u = random.generateDouble();
    const auto i = qsizetype(std::pow(u, 3.0) * double(words.size()));
    // generateDouble stays below 1, so the clamp only matters if the multiplication rounds up to
    // the size itself.
    return words.at(std::min(i, words.size() - 1));
}

// Makes one line of three to eight words, with a comma in about one gap of twelve and a closing
// exclamation mark on about one line of six, so that typed text carries punctuation too.
QString makeLine(const QStringList &words, QRandomGenerator &random) {
    const int count = 3 + int(random.bounded(6));
    QString line;
    for (int w = 0; w < count; ++w) {
        if (w > 0) line += random.bounded(12) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
        QString word = pickWord(words, random);
        // Indexing the first character needs a non-empty word, which holds because each generated
        // word starts with an onset. The change is made to a copy, so the vocabulary keeps its
        // lower case.
        if (w == 0) word[0] = word[0].toUpper();
        line += word;
    }
    if (random.bounded(6) == 0) line += QStringLiteral("!");
    return line;
}

// One generated song: the text that is stored on disk, and beside it the same sung lines without
// stamps or section headers.
struct Sung {
    qint64 id;
    QString lyrics;
    QStringList lines; // the sung lines, for typing
};

// Lays out two to four verses, each followed by the same chorus, then writes the lines out either
// plain or with time stamps. About six songs in ten are timed.
Sung makeSong(qint64 id, const QStringList &words, QRandomGenerator &random) {
    Sung song{id, {}, {}};
    const bool timed = random.bounded(10) < 6;
    QStringList verse, chorus;
    // The bound is drawn again on each pass, giving four to six lines. Moving the draw out of the
    // condition would change how many numbers are consumed, and with that all text generated
    // afterwards. The verse loop below works the same way, for four to eight lines.
    for (int i = 0; i < 4 + int(random.bounded(3)); ++i)
        chorus.append(makeLine(words, random));
    QStringList order;
    const int verses = 2 + int(random.bounded(3));
    for (int v = 0; v < verses; ++v) {
        order.append(QStringLiteral("[Verse %1]").arg(v + 1));
        for (int i = 0; i < 4 + int(random.bounded(5)); ++i)
            order.append(makeLine(words, random));
        order.append(QStringLiteral("[Chorus]"));
        order += chorus;
    }
    double t = 8.0;
    QStringList text;
    for (const QString &line : std::as_const(order)) {
        // A leading bracket is enough to tell headers apart, since sung lines begin with a letter.
        // Headers get no stamp even in a timed song and are kept out of the lines to type.
        const bool header = line.startsWith(QLatin1Char('['));
        // The chorus is added once per verse, so its lines are proportionally more likely to be
        // picked for typing.
        if (!header) song.lines.append(line);
        if (timed && !header) {
            // Minutes and seconds are zero-padded, the seconds with two decimals: t = 68.5 becomes
            // [01:08.50]. The first sung line is at [00:08.00], and each next one follows two to
            // five seconds later.
            text.append(QStringLiteral("[%1:%2]%3")
                            .arg(int(t) / 60, 2, 10, QLatin1Char('0'))
                            .arg(std::fmod(t, 60.0), 5, 'f', 2, QLatin1Char('0'))
                            .arg(line));
            t += 2.0 + random.generateDouble() * 3.0;
        } else {
            text.append(line);
        }
    }
    song.lyrics = text.join(QLatin1Char('\n'));
    return song;
}

// Nearest-rank percentile: for 300 values and p = 0.5 it takes ceil(150) - 1, the sorted position
// 149, and p = 1 gives the maximum. It sorts its own copy, so the caller's list keeps its order.
// An empty list gives 0, and p has to be above 0.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at =
        std::size_t(std::min(double(values.size() - 1), std::ceil(p * double(values.size())) - 1));
    return values[at];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The fixed seed makes runs repeatable. Words, songs, play counts and typed lines all draw
    // from this one generator in turn, so an added or removed draw changes everything after it.
    QRandomGenerator random(20270105);
    QTemporaryDir dir;
    const LyricsStore::Folders folders{dir.filePath(QStringLiteral("user")),
                                       dir.filePath(QStringLiteral("Lyrics"))};
    QDir().mkpath(folders.user);
    QDir().mkpath(folders.shipped);

    std::printf("generating %d songs' lyrics...\n", songCount);
    const QStringList words = makeWords(random);
    std::vector<Sung> songs;
    songs.reserve(songCount);
    qint64 textBytes = 0;
    for (int i = 0; i < songCount; ++i) {
        // Ids go up in threes from 1000 (1000, 1003, 1006), which leaves gaps for the songs
        // without lyrics.
        Sung song = makeSong(1000 + qint64(i) * 3, words, random);
        LyricsStore::Saved saved;
        saved.lyrics = song.lyrics;
        LyricsStore::IndexEntry entry;
        entry.id = song.id;
        entry.title = QStringLiteral("Song %1").arg(song.id);
        entry.author = QStringLiteral("Noor Halvard");
        // One song in ten is a stored file of the user's, the rest the shipped bundle.
        const QString &folder = i % 10 == 0 ? folders.user : folders.shipped;
        files::replaceQuickly(QDir(folder).filePath(QString::number(song.id) + QStringLiteral(".json")),
                              LyricsStore::encodeTrack(saved, entry, 1'797'000'000));
        // Counted in UTF-8 bytes, so an accented letter weighs two; this total is the divisor of
        // both size ratios. It must be read before the song is moved into the list.
        textBytes += song.lyrics.toUtf8().size();
        songs.push_back(std::move(song));
    }

    // The catalog holds every song with lyrics and more without, in an order of its own, with
    // play counts.
    QList<::Song> catalog;
    for (int i = 0; i < catalogSize; ++i) {
        ::Song s;
        // Songs without lyrics take 1001, 1004, 1007 and so on. Their remainder by three differs
        // from that of the songs with lyrics, so no id occurs twice.
        s.setId(i < songCount ? songs[std::size_t(i)].id : 1001 + qint64(i - songCount) * 3);
        s.setPlays(qint64(random.bounded(8000)));
        catalog.append(s);
    }
    // A separate generator does the shuffle, so it takes nothing from the sequence that later
    // picks the typed lines.
    std::shuffle(catalog.begin(), catalog.end(), std::mt19937(7));

    const QString path = dir.filePath(QStringLiteral("lyricsindex.bin"));
    QElapsedTimer timer;
    timer.start();
    // As the player runs it: on the pool, the main thread free.
    auto building = QtConcurrent::run([&] { return LyricsIndex::loadOrBuild(folders, path, false); });
    // Waiting here ends the timed span, and it also keeps the variables captured by reference in
    // use only while they exist.
    const LyricsIndex::Index index = building.result();
    const double buildMs = double(timer.nsecsElapsed()) / 1e6;
    const qint64 diskBytes = QFileInfo(path).size();

    timer.restart();
    // Has to come after the first call, which leaves the saved index at this path. The searches
    // below run on this loaded index.
    auto loading = QtConcurrent::run([&] { return LyricsIndex::loadOrBuild(folders, path, true); });
    const LyricsIndex::Index loaded = loading.result();
    const double loadMs = double(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    // Made once and shared by all searches, so its cost is reported separately and is not part of
    // a keystroke.
    const LyricsIndex::Ranking ranking(loaded, catalog);
    const double rankingMs = double(timer.nsecsElapsed()) / 1e6;

    std::vector<double> keystrokes;  // those that search: three letters or more
    std::vector<double> byLength[3]; // three, four, five and more letters
    qint64 hitsSeen = 0;
    int unsearched = 0;
    for (int n = 0; n < typedLines; ++n) {
        const Sung &song = songs[std::size_t(random.bounded(songCount))];
        const QString line = song.lines.at(random.bounded(song.lines.size()));
        const qsizetype typed = std::min<qsizetype>(line.size(), 28);
        for (qsizetype k = 1; k <= typed; ++k) {
            const QString text = line.left(k);
            QElapsedTimer one;
            one.start();
            // Asks for up to 50 hits, but only the first 20 have their shown line fetched, inside
            // the timed span.
            const LyricsIndex::Found found = loaded.search(text, ranking, 50);
            for (qsizetype h = 0; h < std::min<qsizetype>(found.hits.size(), shownHits); ++h)
                hitsSeen += loaded.shownLine(found.hits.at(h)) ? 1 : 0;
            // The length that counts is that of the search key, not of the typed text. Shorter
            // keys are still passed to search, but their times are left out so that they don't
            // pull the percentiles down.
            const auto letters = searchKey(text).size();
            if (letters < LyricsIndex::Index::shortestKey) {
                ++unsearched;
                continue;
            }
            keystrokes.push_back(double(one.nsecsElapsed()) / 1e6);
            // Three letters go to slot 0, four to slot 1, and five or more to slot 2: nine letters
            // give min(9, 5) - 3 = 2. This relies on shortestKey being at least 3, or the index
            // would be negative.
            byLength[std::min<qsizetype>(letters, 5) - 3].push_back(keystrokes.back());
        }
    }

    const double memoryRatio = double(loaded.memoryBytes()) / double(textBytes);
    const double diskRatio = double(diskBytes) / double(textBytes);
    std::printf("\nlyrics search, %d songs' lyrics (%.1f MB of lyrics text), catalog of %d songs\n",
                songCount, double(textBytes) / 1e6, catalogSize);
    std::printf("%-44s %10s   %s\n", "figure", "measured", "goal");
    std::printf("%-44s %8.0f ms   <= 3000 ms\n", "index build, on the pool (read, parse, save)", buildMs);
    std::printf("%-44s %8.2f x    <= 1.5 x  (%.1f MB)\n", "index on disk / lyrics text", diskRatio,
                double(diskBytes) / 1e6);
    std::printf("%-44s %8.2f x    <= 1.5 x  (%.1f MB)\n", "index in memory / lyrics text", memoryRatio,
                double(loaded.memoryBytes()) / 1e6);
    std::printf("%-44s %8.0f ms\n", "start with the saved index (check, read)", loadMs);
    std::printf("%-44s %8.1f ms\n", "ranking made for a catalog", rankingMs);
    std::printf(
        "keystroke to ranked hits and %d shown lines, %zu keystrokes that search (%d lines typed key by "
        "key):\n",
        shownHits, keystrokes.size(), typedLines);
    std::printf("%-44s %8.2f ms\n", "  median", percentile(keystrokes, 0.5));
    std::printf("%-44s %8.2f ms\n", "  p90", percentile(keystrokes, 0.9));
    std::printf("%-44s %8.2f ms   <= 8 ms\n", "  p99", percentile(keystrokes, 0.99));
    std::printf("%-44s %8.2f ms\n", "  max", percentile(keystrokes, 1.0));
    for (int k = 0; k < 3; ++k) {
        const QByteArray label = QStringLiteral("  p99 with %1%2 characters to search")
                                     .arg(k + 3)
                                     .arg(k == 2 ? QStringLiteral(" or more") : QString())
                                     .toUtf8();
        std::printf("%-44s %8.2f ms\n", label.constData(), percentile(byLength[k], 0.99));
    }
    std::printf("(%d keystrokes left fewer than %lld characters and searched nothing)\n", unsearched,
                static_cast<long long>(LyricsIndex::Index::shortestKey));
    std::printf("(%lld shown lines read)\n", static_cast<long long>(hitsSeen));
    return 0;
}
