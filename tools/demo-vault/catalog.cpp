/*
 * Builds a made-up music catalogue in which every track is reproducible from a seed. The
 * constructor settles id, seed, length, lyric kind and odd shape for each track; titles, lyrics,
 * metadata and full rows are computed again on request. The generators restart from the track's
 * seed mixed with a constant, so a result does not depend on which call came first. Within one
 * generator the order of draws is part of the output: adding, removing or moving a draw changes
 * every value drawn after it. cell builds on row, which calls metadata, lyricsText and the word
 * timings.
 */
#include "catalog.h"

#include "catalog/vaultprofile.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace {

const QStringList adjectives = {
    QStringLiteral("Amber"),     QStringLiteral("Hollow"),   QStringLiteral("Paper"),
    QStringLiteral("Quiet"),     QStringLiteral("Silver"),   QStringLiteral("Northern"),
    QStringLiteral("Velvet"),    QStringLiteral("Crooked"),  QStringLiteral("Golden"),
    QStringLiteral("Empty"),     QStringLiteral("Distant"),  QStringLiteral("Restless"),
    QStringLiteral("Faded"),     QStringLiteral("Electric"), QStringLiteral("Salt"),
    QStringLiteral("Low"),       QStringLiteral("Midnight"), QStringLiteral("Gentle"),
    QStringLiteral("Wandering"), QStringLiteral("Éclair")};
const QStringList nouns = {QStringLiteral("Harbor"),  QStringLiteral("Signal"),  QStringLiteral("Lantern"),
                           QStringLiteral("Orchard"), QStringLiteral("Engine"),  QStringLiteral("Meridian"),
                           QStringLiteral("Tide"),    QStringLiteral("Atlas"),   QStringLiteral("Comet"),
                           QStringLiteral("Window"),  QStringLiteral("Letter"),  QStringLiteral("Garden"),
                           QStringLiteral("Station"), QStringLiteral("Feather"), QStringLiteral("Ember"),
                           QStringLiteral("Compass"), QStringLiteral("Soirée"),  QStringLiteral("Parade")};
const QStringList guests = {QStringLiteral("Mara Quill"), QStringLiteral("Tobin Ashe"),
                            QStringLiteral("Lio Verande"), QStringLiteral("Juno Falk")};
// The pools are also data for seeded picks, so reordering or resizing one changes existing rows.
// The CreditsWithBreaks shape reads entries 0 and 2 here, 1 and 2 of locations and 3 of uploaders
// by index, so those lists must not shrink below that.
const QStringList producers = {QStringLiteral("Ellis Brandt"), QStringLiteral("Kasimir Oyelaran"),
                               QStringLiteral("Dara Voss"),    QStringLiteral("Penn Aldous"),
                               QStringLiteral("Ilse Moreau"),  QStringLiteral("Reuben Calder")};
const QStringList engineers = {QStringLiteral("Sol Ferrante"), QStringLiteral("Hana Ikeda"),
                               QStringLiteral("Orrin Blake"), QStringLiteral("Teo Lindqvist")};
const QStringList locations = {QStringLiteral("Lighthouse Room, Porto"), QStringLiteral("Studio Nine, Oslo"),
                               QStringLiteral("Cedar House, Halifax"), QStringLiteral("the tour bus")};
const QStringList uploaders = {QStringLiteral("archivist_07"), QStringLiteral("quietfan"),
                               QStringLiteral("lanternkeeper"), QStringLiteral("vaultmod")};
const QStringList sources = {QStringLiteral("Original session files"), QStringLiteral("Group buy (2021)"),
                             QStringLiteral("Radio rip"), QStringLiteral("Livestream capture"),
                             QStringLiteral("Producer's hard drive")};
const QStringList leakTypes = {QStringLiteral("Full"), QStringLiteral("Snippet"), QStringLiteral("CDQ"),
                               QStringLiteral("LQ"), QStringLiteral("Session")};
const QStringList displayCategories = {QStringLiteral("Demo"), QStringLiteral("Feature"),
                                       QStringLiteral("Alternate Version"), QStringLiteral("Live")};
// Repeats act as weights and the mixed case is deliberate input for readers: 4 of the 12 entries
// spell "unreleased" one way or another. row compares the pick without regard to case.
const QStringList sourceCategories = {
    QStringLiteral("unreleased"),        QStringLiteral("Unreleased"),    QStringLiteral("unreleased"),
    QStringLiteral("released"),          QStringLiteral("RELEASED"),      QStringLiteral("recording_session"),
    QStringLiteral("Recording_Session"), QStringLiteral("remasters"),     QStringLiteral("Remasters"),
    QStringLiteral("miscellaneous"),     QStringLiteral("MISCELLANEOUS"), QStringLiteral("unreleased")};
const QStringList subcategories = {QStringLiteral("masters"),      QStringLiteral("instrumental"),
                                   QStringLiteral("stem"),         QStringLiteral("raw"),
                                   QStringLiteral("session_edit"), QStringLiteral("freestyles"),
                                   QStringLiteral("acapellas")};
const QStringList lyricWords = {
    QStringLiteral("light"),   QStringLiteral("river"),   QStringLiteral("over"),
    QStringLiteral("hold"),    QStringLiteral("slow"),    QStringLiteral("glass"),
    QStringLiteral("morning"), QStringLiteral("we"),      QStringLiteral("carry"),
    QStringLiteral("the"),     QStringLiteral("north"),   QStringLiteral("wire"),
    QStringLiteral("quiet"),   QStringLiteral("again"),   QStringLiteral("under"),
    QStringLiteral("paper"),   QStringLiteral("fire"),    QStringLiteral("you"),
    QStringLiteral("said"),    QStringLiteral("lantern"), QStringLiteral("falling"),
    QStringLiteral("home"),    QStringLiteral("static"),  QStringLiteral("café"),
    QStringLiteral("hands"),   QStringLiteral("winter"),  QStringLiteral("open"),
    QStringLiteral("the"),     QStringLiteral("sky"),     QStringLiteral("turning"),
    QStringLiteral("gold"),    QStringLiteral("still")};
const QStringList lyricSources = {QStringLiteral("transcribed by the community"),
                                  QStringLiteral("official booklet"), QStringLiteral("fan sync")};

// Only the first character changes, so "session_edit" becomes "Session_edit". Empty text stays
// empty, which lets titleCase keep runs of spaces.
QString capitalised(const QString &word) {
    return word.left(1).toUpper() + word.mid(1);
}

QString titleCase(const QString &text) {
    QStringList words = text.split(QLatin1Char(' '));
    for (QString &w : words)
        w = capitalised(w);
    return words.join(QLatin1Char(' '));
}

// The texts below are formatted by hand: every row of a page needs several, and the general
// formatters cost more than the rest of the row.
QString clock(int seconds) {
    // Minutes do not roll over into hours: 125 gives "2:05" and 3600 gives "60:00".
    return QString::asprintf("%d:%02d", seconds / 60, seconds % 60);
}

// Years run from fromYear over the given count, so (2019, 6) covers 2019 to 2024. Separate
// statements fix the draw order, which C++ would leave open if the draws were arguments of one
// call.
QString isoDate(Rng &rng, int fromYear, int years) {
    // The draws in this order: the year, the month, the day.
    const int year = fromYear + rng.below(years);
    const int month = rng.between(1, 12);
    // Stopping at 28 makes the day exist in every month, February included, without a calendar
    // lookup.
    const int day = rng.between(1, 28);
    return QString::asprintf("%d-%02d-%02d", year, month, day);
}

// Depends on the seed alone, so passing another track's seed yields that track's exact upload
// time. row uses this to produce ties.
QString createdAt(quint64 seed) {
    Rng rng(seed ^ 0xC4EA7EDULL);
    const qint64 start = 1546300800; // 2019-01-01
    // The range is 1825 days, or 157680000 seconds, which still fits an int. One leap day falls
    // inside it, so the latest possible date is 2023-12-30.
    const qint64 seconds = start + qint64(rng.below(5 * 365 * 86400));
    // Whole days since the epoch give the date and the remainder gives the time of day, all in
    // UTC. An offset of 3661 seconds from the start comes out as 2019-01-01T01:01:01.
    const QDate date = QDate(1970, 1, 1).addDays(seconds / 86400);
    const int time = int(seconds % 86400);
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.000000+00:00", date.year(), date.month(), date.day(),
                             time / 3600, time / 60 % 60, time % 60);
}

// Replaces the value where the key already stands, so the order of keys is kept, and appends the
// pair when the key is new. The search is linear and stops at the first match.
void set(Value::Object &object, const QString &key, Value value) {
    for (auto &entry : object)
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    object.append({key, std::move(value)});
}

// Gives three to seven words with the first capitalised. wordTiming splits the line at single
// spaces again, so the separator must stay one space.
QString lyricLine(Rng &rng) {
    QStringList words;
    const int n = rng.between(3, 7);
    for (int i = 0; i < n; ++i)
        words << rng.pick(lyricWords);
    words[0] = capitalised(words[0]);
    return words.join(QLatin1Char(' '));
}

// A time tag in one of the shapes found in the wild; t is rounded to what the tag can say.
QString timeTag(double &t, int style) {
    // Rounding to the nearest unit, not cutting, matters because chorus times pass through here
    // twice. A stored 75.3 times 100 may land just under 7530, and cutting would then move the
    // second tag a step back.
    int hundredths = int(std::lround(t * 100));
    QString fraction;
    switch (style) {
    case 0: // [mm:ss.xx]
        fraction = QStringLiteral(".%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
        break;
    case 1: { // [mm:ss.xxx]
        // Works from the unrounded t, since going through hundredths would lose the third digit:
        // 75.3816 becomes 75382 ms, so the tag is [01:15.382] and t is 75.382.
        const int ms = int(std::lround(t * 1000));
        t = ms / 1000.0;
        return QStringLiteral("[%1:%2.%3]")
            .arg(ms / 60000, 2, 10, QLatin1Char('0'))
            .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
            .arg(ms % 1000, 3, 10, QLatin1Char('0'));
    }
    case 2: // [mm:ss]
        // Drops the fraction instead of rounding it: 12.34 s is 1234, then 1200, giving [00:12]
        // and t = 12.0. The fraction text stays empty.
        hundredths = hundredths / 100 * 100;
        break;
    case 3: // [m:ss.x]
        // Cuts to tenths: 75.38 s is 7538, then 7530, giving [1:15.3] with an unpadded minute and
        // t = 75.3.
        hundredths = hundredths / 10 * 10;
        t = hundredths / 100.0;
        return QStringLiteral("[%1:%2.%3]")
            .arg(hundredths / 6000)
            .arg(hundredths / 100 % 60, 2, 10, QLatin1Char('0'))
            .arg(hundredths % 100 / 10);
    default: // [mm:ss:xx]
        fraction = QStringLiteral(":%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
        break;
    }
    t = hundredths / 100.0;
    return QStringLiteral("[%1:%2%3]")
        .arg(hundredths / 6000, 2, 10, QLatin1Char('0'))
        .arg(hundredths / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(fraction);
}

// Both halves come from one run of generateTimed, so the event times are exactly what the tags in
// the text say.
struct Generated {
    QList<LyricEvent> events;
    QString text;
};

// First lays out sections along a running clock t, noting text lines and events together, then
// writes the text. artist and title go only into the tags and cost no draws, so lyricEvents can
// pass an empty title and still get the events that belong to lyricsText's output.
Generated generateTimed(const Track &track, const QString &artist, const QString &title) {
    Rng rng(track.seed ^ 0x5EED1E55ULL);
    Generated out;
    const int style = rng.below(5);
    const bool shortTrack = track.seconds < 30;
    // Short tracks use fixed steps so that something is sung before the end. With 3 seconds, last
    // is 2.0, and lines start at 0.4 and 1.9 before the clock passes it. Longer tracks begin
    // either soon or after an intro of at least 5 seconds.
    double t = shortTrack ? 0.4 : (rng.chance(60) ? 0.5 + rng.real() * 4 : 5 + rng.real() * 7);
    const double last = track.seconds - 1.0;

    QStringList chorus;
    for (int i = rng.between(2, 3); i > 0; --i)
        chorus << lyricLine(rng);
    // One list of times per chorus line, filled each time the chorus comes round and written out
    // together at the end.
    QList<QList<double>> chorusTimes(chorus.size());

    // A line of the text still to be written. A chorusIndex of -1 means the line is finished; any
    // other value points to a chorus line whose tags are not known until all sections are laid
    // out.
    struct Out {
        QString line;
        int chorusIndex = -1;
    };
    QList<Out> lines;
    const QStringList plan = {QStringLiteral("Verse 1"), QStringLiteral("Chorus"), QStringLiteral("Verse 2"),
                              QStringLiteral("Chorus"),  QStringLiteral("Bridge"), QStringLiteral("Chorus")};
    for (const QString &section : plan) {
        if (t > last) break;
        // Six in ten headers are plain, one in ten carries a time tag and the rest are left out. A
        // timed header adds no event, because nothing is sung there.
        const int headerKind = rng.below(10);
        if (headerKind < 6)
            lines.append({QLatin1Char('[') + section + QLatin1Char(']')});
        else if (headerKind == 6) {
            double at = t;
            lines.append({timeTag(at, style) + QLatin1Char('[') + section + QLatin1Char(']')});
        }
        const bool isChorus = section == QLatin1String("Chorus");
        const int count = isChorus ? int(chorus.size()) : rng.between(2, 4);
        for (int i = 0; i < count && t <= last; ++i) {
            // Chorus times are written again later in the base style, so they keep it here too.
            const int lineStyle = !isChorus && rng.chance(20) ? rng.below(5) : style;
            // timeTag changes its argument, so it gets a copy. The event then holds the time the
            // tag can express, while the running clock keeps its full precision.
            double at = t;
            const QString tag = timeTag(at, lineStyle);
            const QString text = isChorus ? chorus[i] : lyricLine(rng);
            out.events.append({at, text});
            if (isChorus) {
                // The chorus line takes its place in the text at its first singing. Later choruses
                // add only a time, so their header may stand with no lines beneath it.
                if (chorusTimes[i].isEmpty()) lines.append({QString(), i});
                chorusTimes[i].append(at);
            } else {
                lines.append({tag + text});
            }
            t += shortTrack ? 1.5 : 2.2 + rng.real() * 3.6;
        }
        // An instrumental break: a tag without words and an event with empty text. The event marks
        // where the line before it ends, and wordTiming skips it as a line of its own.
        if (!shortTrack && rng.chance(30) && t <= last) {
            double at = t;
            lines.append({timeTag(at, style)});
            out.events.append({at, QString()});
            t += 6 + rng.real() * 6;
        } else {
            t += shortTrack ? 0.2 : 0.5 + rng.real() * 1.5;
        }
    }

    QStringList text;
    // Everything drawn from here on affects the text and not the events, which are complete by
    // now.
    if (rng.chance(50)) text << QStringLiteral("[ar:%1]").arg(artist) << QStringLiteral("[ti:%1]").arg(title);
    if (rng.chance(20))
        text << (rng.chance(50) ? QStringLiteral("[offset:+250]") : QStringLiteral("[OFFSET: -100 ]"));
    if (rng.chance(10)) text << QStringLiteral("[length: %1]").arg(clock(track.seconds));
    if (rng.chance(10)) text << QStringLiteral("[by:lanternkeeper]");
    for (const Out &line : lines) {
        if (line.chorusIndex < 0) {
            text << line.line;
            continue;
        }
        // A repeated chorus line is written once, carrying every time it is sung.
        QString tags;
        // The times were rounded in the base style already, so tagging them again gives the same
        // values. Three choruses turn one line into three tags followed by the words.
        for (double at : chorusTimes[line.chorusIndex]) {
            double exact = at;
            tags += timeTag(exact, style);
        }
        text << tags + chorus[line.chorusIndex];
    }
    // wordTiming subtracts each event's time from the next one's and so needs them ascending.
    std::stable_sort(out.events.begin(), out.events.end(),
                     [](const LyricEvent &a, const LyricEvent &b) { return a.t < b.t; });
    const QString eol = rng.chance(15) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    out.text = text.join(eol);
    // One text in ten gets blank lines in front and a line of spaces at the end, which readers
    // have to trim away.
    if (rng.chance(10)) out.text = eol + eol + out.text + eol + QStringLiteral("  ") + eol;
    return out;
}

// Verse lines are fresh each time, while both choruses repeat the same lines. Since the result
// depends only on the track's seed, untimedEvents can call this again and time the very text that
// lyricsText returned.
QString generateUntimed(const Track &track) {
    Rng rng(track.seed ^ 0x0DD1E5ULL);
    QStringList text;
    QStringList chorus;
    for (int i = rng.between(2, 3); i > 0; --i)
        chorus << lyricLine(rng);
    for (const QString &section : {QStringLiteral("Verse 1"), QStringLiteral("Chorus"),
                                   QStringLiteral("Verse 2"), QStringLiteral("Chorus")}) {
        text << QLatin1Char('[') + section + QLatin1Char(']');
        if (section == QLatin1String("Chorus"))
            text << chorus;
        else
            for (int i = rng.between(2, 4); i > 0; --i)
                text << lyricLine(rng);
        text << QString();
    }
    // This line opens with a bracket but does not end with one, so it is a lyric and not a section
    // header. untimedEvents tells the two apart by checking both ends.
    if (rng.chance(30)) text << QStringLiteral("[1st verse] again, softer") << lyricLine(rng);
    // Also removes the blank line left after the last section.
    return text.join(QLatin1Char('\n')).trimmed();
}

double rounded(double v, int decimals) {
    const double scale = decimals == 3 ? 1000 : 100;
    return std::round(v * scale) / scale;
}

} // namespace

// Tracks are made in index order, and nothing in a track depends on trackCount. A larger catalogue
// with the same profile and seed therefore begins with the same tracks as a smaller one.
Catalog::Catalog(const VaultProfile &profile, int trackCount, quint64 seed)
    : m_artist(profile.defaultArtist), m_blocked(profile.blockedWord) {
    m_eraTexts = profile.eraAliases.keys();
    std::sort(m_eraTexts.begin(), m_eraTexts.end()); // hash order is not stable across runs
    // The test ignores the case of the era name but the name is stored as written. Sorting comes
    // first because eraOrder already has a fixed order of its own to keep.
    for (const QString &era : profile.eraOrder)
        if (!m_eraTexts.contains(era.toLower()))
            m_eraTexts << era; // eras the alias table does not name, such as features
    // Catches names repeated within eraOrder, which would otherwise be picked more often.
    m_eraTexts.removeDuplicates();

    // clang-format off
    static const Track::Shape shapes[] = {
        Track::Shape::NumbersAsTextInMetadata, Track::Shape::NumbersForText,      Track::Shape::CreditsWithBreaks,
        Track::Shape::DatesWithLabels,         Track::Shape::AltTitleArrays,      Track::Shape::AltFallback,
        Track::Shape::StemSubcategory,         Track::Shape::EmptySubcategory,    Track::Shape::AlmostNull,
        Track::Shape::OddEras,                 Track::Shape::InstrumentalVariant, Track::Shape::SnakeCaseMetadata};
    // clang-format on
    constexpr int shapeCount = int(sizeof(shapes) / sizeof(shapes[0]));

    // Ids have their own generator, so changing how a track is rolled does not renumber the
    // catalogue.
    Rng ids(seed * 0x2545F4914F6CDD1DULL + 17);
    qint64 id = 100;
    m_tracks.reserve(trackCount);
    bool untimedWithWords = false;
    for (int i = 0; i < trackCount; ++i) {
        Track t;
        t.index = i;
        // Ids rise by at least 1 and can skip numbers, so they are unique but cannot be worked out
        // from the index.
        id += 1 + ids.below(3);
        t.id = id;
        // Mixing in i + 1 gives each track its own seed without drawing from a shared sequence;
        // with plain i the first track would use the catalogue seed unchanged.
        t.seed = Rng(seed ^ (quint64(i + 1) * 0x9E3779B97F4A7C15ULL)).next();
        Rng rng(t.seed);
        // Every seventh track is a few seconds long so tests and quick listens stay short.
        t.seconds = i % 7 == 0       ? rng.between(3, 8)
                    : rng.chance(10) ? rng.between(10, 40)
                                     : rng.between(60, 240);
        // Out of 100 rolls, 0 to 39 are timed, 40 to 54 untimed, 55 to 87 null and 88 to 99 empty
        // text.
        const int lyricsRoll = rng.below(100);
        t.lyrics = lyricsRoll < 40   ? Track::Lyrics::Timed
                   : lyricsRoll < 55 ? Track::Lyrics::Untimed
                   : lyricsRoll < 88 ? Track::Lyrics::Null
                                     : Track::Lyrics::Empty;
        t.wordTiming = t.lyrics == Track::Lyrics::Timed && rng.chance(45);
        // Indexes 7, 17, 27 and so on take the shapes in turn: 7 gets the first, 117 the twelfth
        // and 127 the first again. At least 118 tracks are needed to see them all.
        if (i % 10 == 7) t.shape = shapes[(i / 10) % shapeCount];
        // This shape is about the names of the lyric keys, so it overrides the rolls to make sure
        // metadata has timings to write.
        if (t.shape == Track::Shape::SnakeCaseMetadata) {
            t.lyrics = Track::Lyrics::Timed;
            t.wordTiming = true;
        }
        // One untimed text comes with word timings, which time it line by line.
        if (!untimedWithWords && t.lyrics == Track::Lyrics::Untimed && t.shape == Track::Shape::Plain &&
            t.seconds >= 60) {
            // The first match takes this role. The length test keeps the spacing in untimedEvents
            // positive, as that subtracts 10 seconds, and a Plain shape leaves the metadata as
            // generated.
            t.wordTiming = true;
            untimedWithWords = true;
        }
        m_indexById.insert(t.id, i);
        m_tracks.append(t);
    }
}

// Returns null for an unknown id. The pointer refers into m_tracks and is good for no longer than
// the catalogue itself.
const Track *Catalog::byId(qint64 id) const {
    const auto it = m_indexById.constFind(id);
    return it == m_indexById.constEnd() ? nullptr : &m_tracks[*it];
}

// The names stand in the same order as the keys in row. A column added here needs its key there
// too, otherwise cell answers with a default Value.
const QStringList &Catalog::columns() {
    static const QStringList names = {QStringLiteral("id"),
                                      QStringLiteral("title"),
                                      QStringLiteral("author"),
                                      QStringLiteral("song_path"),
                                      QStringLiteral("image_path"),
                                      QStringLiteral("duration_seconds"),
                                      QStringLiteral("length"),
                                      QStringLiteral("source_category"),
                                      QStringLiteral("era"),
                                      QStringLiteral("created_at"),
                                      QStringLiteral("weekly_plays"),
                                      QStringLiteral("producers"),
                                      QStringLiteral("engineers"),
                                      QStringLiteral("recording_locations"),
                                      QStringLiteral("record_dates"),
                                      QStringLiteral("release_date"),
                                      QStringLiteral("preview_date"),
                                      QStringLiteral("date_leaked"),
                                      QStringLiteral("leak_type"),
                                      QStringLiteral("uploaded_by"),
                                      QStringLiteral("source"),
                                      QStringLiteral("lyrics"),
                                      QStringLiteral("source_metadata")};
    return names;
}

// Must be the first thing drawn from row's generator, because lyricsText replays that generator to
// find the same title. Adjective and noun are drawn even when one goes unused; rolls 0 to 4 give
// the plain pair.
QString Catalog::title(Rng &rng) const {
    const QString adjective = rng.pick(adjectives);
    const QString noun = rng.pick(nouns);
    switch (rng.below(10)) {
    case 5:
        return noun;
    case 6:
        return adjective + QLatin1Char(' ') + noun +
               (rng.chance(50) ? QStringLiteral(" (v2)") : QStringLiteral(" (V3.1)"));
    case 7:
        return adjective + QLatin1Char(' ') + noun +
               (rng.chance(50) ? QStringLiteral(" [Demo]") : QStringLiteral(" [Snippet]"));
    case 8:
        return noun + QStringLiteral(", ") + rng.pick(nouns);
    case 9:
        return adjective + QLatin1Char(' ') + noun + QStringLiteral(" (feat. ") + rng.pick(guests) +
               QLatin1Char(')');
    default:
        return adjective + QLatin1Char(' ') + noun;
    }
}

// Varies case and surrounding blanks so that readers have to normalise before matching an era. Two
// rolls of the six return the name untouched.
QString Catalog::eraText(Rng &rng) const {
    const QString era = rng.pick(m_eraTexts);
    switch (rng.below(6)) {
    case 0:
        return era.toUpper();
    case 1:
        return titleCase(era);
    case 2:
        return QStringLiteral("  ") + era + QStringLiteral(" ");
    case 3:
        return QStringLiteral("\t") + titleCase(era);
    default:
        return era;
    }
}

QString Catalog::lyricsText(const Track &track) const {
    switch (track.lyrics) {
    case Track::Lyrics::Timed: {
        // The title tag gets the generated title. Titles that row replaces later, for a shape or
        // the blocked word, do not reach the lyrics.
        Rng rng(track.seed ^ 0xA11CE5ULL); // the row's own title, drawn first from the row's generator
        return generateTimed(track, m_artist, title(rng)).text;
    }
    case Track::Lyrics::Untimed:
        return generateUntimed(track);
    case Track::Lyrics::Empty:
        return QStringLiteral("");
    case Track::Lyrics::Null:
        break;
    }
    return {};
}

// Returns nothing for untimed lyrics, which is why wordTiming turns to untimedEvents for those.
QList<LyricEvent> Catalog::lyricEvents(const Track &track) const {
    if (track.lyrics != Track::Lyrics::Timed) return {};
    return generateTimed(track, m_artist, QString()).events;
}

namespace {

// The sung lines of an untimed text, spread evenly over the song as if timed.
QList<LyricEvent> untimedEvents(const Track &track) {
    QStringList sung;
    for (const QString &line : generateUntimed(track).split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        const bool header = text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'));
        if (!text.isEmpty() && !header) sung << text;
    }
    QList<LyricEvent> events;
    // Lines are at most 4 seconds apart and closer when there are many. A 60 second track with 15
    // lines has 50 / 15 = 3.33 seconds per line, so the last one starts near 50.7.
    const double step = sung.isEmpty() ? 0 : std::min(4.0, (double(track.seconds) - 10) / double(sung.size()));
    for (qsizetype i = 0; i < sung.size(); ++i) events.append({4 + double(i) * step, sung.at(i)});
    return events;
}

} // namespace

// Without withWords the version is the same but the word list is empty, which spares a light row
// the lyric generation. The generator is separate from the caller's, so neither choice shifts the
// rest of the metadata.
Value Catalog::wordTiming(const Track &track, bool snakeCase, bool withWords) const {
    Rng rng(track.seed ^ 0x3070D5ULL);
    const int decimals = rng.chance(15) ? 3 : 2;
    const Value version = rng.chance(50) ? 1 : 2;
    QList<LyricEvent> events;
    if (withWords) events = track.lyrics == Track::Lyrics::Untimed ? untimedEvents(track) : lyricEvents(track);
    // In about a third of the songs one line is sung otherwise than written: an "oh" in place of
    // a word inside it.
    qsizetype sungOtherwise = -1;
    // Only the timings change; the written lyrics keep the original word. If the pick falls on an
    // instrumental break, no line differs.
    if (rng.chance(35) && !events.isEmpty()) sungOtherwise = rng.below(int(events.size()));
    Value::Array words;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const LyricEvent &event = events[i];
        if (event.text.isEmpty()) continue;
        const double until = i + 1 < events.size() ? events[i + 1].t : event.t + 4;
        // A line's words fill the time up to the next event but at most 4 seconds, so a long pause
        // does not stretch them. The last event has no successor and gets the full 4.
        const double span = std::min(until - event.t, 4.0);
        QStringList parts = event.text.split(QLatin1Char(' '));
        if (i == sungOtherwise && parts.size() >= 3) parts[1] = QStringLiteral("oh");
        // Words share the span equally and each ends at 90 percent of its share. Five words from
        // 10.0 to 13.0 get 0.6 each, so the first runs from 10.0 to 10.54 and the second starts at
        // 10.6.
        const double step = span / double(parts.size());
        for (qsizetype k = 0; k < parts.size(); ++k) {
            const double s = rounded(event.t + double(k) * step, decimals);
            const double e = rounded(event.t + double(k) * step + step * 0.9, decimals);
            // The snake_case form also writes the start as text and the end as a number, so both
            // types occur in one object. Six significant digits, the default of QString::number,
            // are enough for three decimals below 1000 seconds.
            if (snakeCase)
                words.append(Value::Object{{QStringLiteral("start"), QString::number(s)},
                                           {QStringLiteral("end"), e},
                                           {QStringLiteral("word"), parts[k]}});
            else
                words.append(Value::Object{
                    {QStringLiteral("s"), s}, {QStringLiteral("e"), e}, {QStringLiteral("text"), parts[k]}});
        }
    }
    return Value::Object{{QStringLiteral("version"), version}, {QStringLiteral("words"), std::move(words)}};
}

// Keys are appended without a check for duplicates, so each name must be added at most once here.
// heavy decides whether lyric times are really computed; it costs no draws from rng, so light and
// heavy rows agree on everything else.
Value::Object Catalog::metadata(const Track &track, Rng &rng, bool heavy) const {
    const bool snake = track.shape == Track::Shape::SnakeCaseMetadata;
    Value::Object sm;
    if (rng.chance(15))
        sm.append({QStringLiteral("alternateTitles"),
                   Value::Array{rng.pick(adjectives) + QLatin1Char(' ') + rng.pick(nouns)}});
    if (rng.chance(15))
        sm.append({snake ? QStringLiteral("display_category") : QStringLiteral("displayCategory"),
                   rng.pick(displayCategories)});
    if (rng.chance(12)) {
        QString sub = rng.pick(subcategories);
        if (rng.chance(30)) sub = capitalised(sub);
        sm.append({snake            ? QStringLiteral("sub_category")
                   : rng.chance(50) ? QStringLiteral("subcategory")
                                    : QStringLiteral("subCategory"),
                   sub});
    }
    if (track.wordTiming) {
        if (snake)
            sm.append(
                {QStringLiteral("lyricsWordTiming"), Value()}); // present but null: the first key decides
        sm.append({snake ? QStringLiteral("lyrics_word_timing") : QStringLiteral("lyricsWordTiming"),
                   wordTiming(track, snake, heavy)});
    }
    if (track.lyrics == Track::Lyrics::Timed) {
        if (snake)
            sm.append({QStringLiteral("lyrics_timing_estimated"), 1});
        else if (rng.chance(30)) {
            // The flag appears as a boolean or as a number, true or false in each, so readers must
            // accept all four.
            const int kind = rng.below(4);
            sm.append({QStringLiteral("lyricsTimingEstimated"), kind == 0   ? Value(true)
                                                                : kind == 1 ? Value(1)
                                                                : kind == 2 ? Value(false)
                                                                            : Value(0)});
        }
        // The chance comes first so that its draw is made for snake tracks too; the other way
        // round, || would skip it.
        if (rng.chance(10) || snake)
            sm.append(
                {snake ? QStringLiteral("lyrics_timing_offset_ms") : QStringLiteral("lyricsTimingOffsetMs"),
                 rng.chance(50) ? -120 : 250});
        if (rng.chance(20)) {
            const QList<LyricEvent> events = heavy ? lyricEvents(track) : QList<LyricEvent>{{0.0, QString()}};
            if (!events.isEmpty()) sm.append({QStringLiteral("lyricsStartTimeSeconds"), events.first().t});
        }
    }
    if (snake) {
        sm.append({QStringLiteral("lyricsSource"), QStringLiteral("")});
        sm.append({QStringLiteral("lyrics_source"), QStringLiteral("fan sync")});
    } else if (track.lyrics != Track::Lyrics::Null && rng.chance(40)) {
        sm.append(
            {QStringLiteral("lyricsSource"), rng.chance(10) ? Value(3) : Value(rng.pick(lyricSources))});
    }
    if (rng.chance(30))
        sm.append(
            {QStringLiteral("bitrate"), rng.chance(50) ? Value(QStringLiteral("320 kbps")) : Value(256)});
    if (rng.chance(5))
        sm.append({QStringLiteral("instrumentals"), rng.pick(nouns) + QStringLiteral(" (Instrumental)")});
    if (rng.chance(10))
        sm.append({rng.chance(50) ? QStringLiteral("originalSongName") : QStringLiteral("originalFileName"),
                   rng.pick(nouns).toLower() + QStringLiteral("_final_v") +
                       QString::number(rng.between(2, 9)) + QStringLiteral(".wav")});
    if (rng.chance(5)) sm.append({QStringLiteral("editedBy"), rng.pick(uploaders)});
    if (rng.chance(10)) sm.append({QStringLiteral("uploadedBy"), rng.pick(uploaders)});
    return sm;
}

// Works in layers: random values first, then odd paths and blocked words at fixed indexes, then
// the track's shape, which has the last word. Overrides do not recompute what was derived before
// them; a shape that changes source_category leaves release_date and date_leaked as the drawn
// category made them.
Value::Object Catalog::row(const Track &track, bool heavy) const {
    Rng rng(track.seed ^ 0xA11CE5ULL);
    const QString id = QString::number(track.id);
    const QString name = title(rng);
    const QString category = rng.chance(5) ? QStringLiteral("") : rng.pick(sourceCategories);
    const bool released = category.compare(QStringLiteral("released"), Qt::CaseInsensitive) == 0;
    const bool unreleased = category.compare(QStringLiteral("unreleased"), Qt::CaseInsensitive) == 0;

    Value author = m_artist;
    // Eight in a hundred authors have a guest, six carry stray blanks and six are null.
    if (const int roll = rng.below(100); roll < 8)
        author = m_artist + QStringLiteral(" & ") + rng.pick(guests);
    else if (roll < 14)
        author = QStringLiteral("  ") + m_artist + QStringLiteral("\t");
    else if (roll < 20)
        author = Value();

    Value image = QStringLiteral("covers/") + id + QStringLiteral(".jpg");
    // Ten in a hundred images use another folder and type, ten are null and five are empty text.
    // The remaining 75 keep the plain cover path.
    if (const int roll = rng.below(100); roll < 10)
        image = QStringLiteral("images/covers/") + id + QStringLiteral(".png");
    else if (roll < 20)
        image = Value();
    else if (roll < 25)
        image = QStringLiteral("");

    Value category_ =
        category.isEmpty() ? (rng.chance(50) ? Value() : Value(QStringLiteral("bootleg"))) : Value(category);
    Value era = rng.chance(12) ? Value() : Value(eraText(rng));
    const Value length = rng.chance(15) ? Value() : Value(clock(track.seconds));

    // The value is an argument and is therefore drawn before the chance, even when the result
    // turns out null.
    auto maybe = [&rng](int percent, const QString &value) {
        return rng.chance(percent) ? Value(value) : Value();
    };
    const Value producersValue =
        maybe(60, rng.chance(60) ? rng.pick(producers)
                                 : rng.pick(producers) + QStringLiteral(", ") + rng.pick(producers));
    // leak_type looks at this value, so a leak type is generated only beside a leak date.
    const Value leaked = unreleased ? maybe(60, isoDate(rng, 2019, 6)) : Value();

    Value lyrics;
    if (track.lyrics == Track::Lyrics::Empty)
        lyrics = QStringLiteral("");
    else if (track.lyrics != Track::Lyrics::Null)
        lyrics = heavy ? lyricsText(track) : QStringLiteral("…");

    // Metadata draws from its own generator, so a new metadata key does not disturb the columns
    // drawn below.
    Rng metaRng(track.seed ^ 0x3E7AULL);
    Value::Object sm = metadata(track, metaRng, heavy);

    // Tracks a few apart share an upload time so the client's stable sort is exercised.
    const Track &createdFrom = track.index % 13 == 12 ? m_tracks[track.index - 1] : track;

    // A braced list is evaluated from left to right, so the draws happen in the order of the
    // entries. Moving an entry changes the columns after it, even though the keys would still be
    // found.
    Value::Object r = {
        {QStringLiteral("id"), track.id},
        {QStringLiteral("title"), name},
        {QStringLiteral("author"), author},
        {QStringLiteral("song_path"), QStringLiteral("tracks/") + id + QStringLiteral(".wav")},
        {QStringLiteral("image_path"), image},
        {QStringLiteral("duration_seconds"), track.seconds},
        {QStringLiteral("length"), length},
        {QStringLiteral("source_category"), category_},
        {QStringLiteral("era"), era},
        {QStringLiteral("created_at"), rng.chance(5) ? Value() : Value(createdAt(createdFrom.seed))},
        {QStringLiteral("weekly_plays"), qint64(rng.below(300)) * rng.below(300)},
        {QStringLiteral("producers"), producersValue},
        {QStringLiteral("engineers"), maybe(40, rng.pick(engineers))},
        {QStringLiteral("recording_locations"), maybe(30, rng.pick(locations))},
        {QStringLiteral("record_dates"), maybe(40, isoDate(rng, 2012, 12))},
        {QStringLiteral("release_date"), released ? Value(isoDate(rng, 2012, 12)) : Value()},
        {QStringLiteral("preview_date"), maybe(15, isoDate(rng, 2014, 10))},
        {QStringLiteral("date_leaked"), leaked},
        {QStringLiteral("leak_type"), leaked.isNull() ? Value() : Value(rng.pick(leakTypes))},
        {QStringLiteral("uploaded_by"), maybe(50, rng.pick(uploaders))},
        {QStringLiteral("source"), maybe(40, rng.pick(sources))},
        {QStringLiteral("lyrics"), lyrics},
        {QStringLiteral("source_metadata"), rng.chance(4) && !track.wordTiming ? Value() : Value(sm)},
    };

    // Odd song paths and image paths at fixed positions, so even a small catalog has each.
    const QString base = m_base.isEmpty() ? QStringLiteral("http://127.0.0.1/") : m_base;
    // Indexes 5, 28, 51, 74, 97 and 120 get the six variants in turn, and 143 starts over.
    if (track.index % 23 == 5) {
        static const int variants = 6;
        switch ((track.index / 23) % variants) {
        case 0:
            set(r, QStringLiteral("song_path"), QStringLiteral("tracks/") + id + QStringLiteral(".WAV?dl=1"));
            break;
        case 1:
            set(r, QStringLiteral("song_path"), QStringLiteral("tracks/") + id);
            break;
        case 2:
            set(r, QStringLiteral("song_path"), QStringLiteral("//tracks/") + id + QStringLiteral(".wav"));
            break;
        case 3:
            set(r, QStringLiteral("song_path"),
                base + QStringLiteral("songs/tracks/") + id + QStringLiteral(".wav"));
            break;
        case 4:
            set(r, QStringLiteral("song_path"),
                QStringLiteral("HTTP") + base.mid(4) + QStringLiteral("songs/tracks/") + id +
                    QStringLiteral(".Wav"));
            break;
        default:
            set(r, QStringLiteral("song_path"),
                QStringLiteral("tracks/") + id + QStringLiteral(" take 2.wav"));
            break;
        }
    }
    // The seven image variants fall on indexes 4, 23, 42, 61, 80, 99 and 118, then repeat.
    if (track.index % 19 == 4) {
        switch ((track.index / 19) % 7) {
        case 0:
            set(r, QStringLiteral("image_path"),
                base + QStringLiteral("images/covers/") + id + QStringLiteral(".jpg"));
            break;
        case 1:
            set(r, QStringLiteral("image_path"),
                QStringLiteral("/playlist-covers/") + id + QStringLiteral(".jpg"));
            break;
        case 2:
            set(r, QStringLiteral("image_path"),
                QStringLiteral("liked-songs/") + id + QStringLiteral(".png"));
            break;
        case 3:
            set(r, QStringLiteral("image_path"), QStringLiteral("art/") + id + QStringLiteral(".jpg"));
            break;
        case 4:
            set(r, QStringLiteral("image_path"), Value());
            break;
        // mid(4) drops the first four characters so the scheme can be put back in another case.
        // This relies on the base starting with "http" and, like the other absolute paths, on its
        // ending with a slash.
        case 5:
            set(r, QStringLiteral("image_path"),
                QStringLiteral("Http") + base.mid(4) + QStringLiteral("images/covers/") + id +
                    QStringLiteral(".png"));
            break;
        default:
            set(r, QStringLiteral("image_path"),
                QStringLiteral("//images/covers/") + id + QStringLiteral(".jpg"));
            break;
        }
    }
    // Index 21 has the blocked word in the title, 71 in the author and 121 in the song path, there
    // in its original case, so a filter has to look at all three columns.
    if (track.index % 50 == 21) {
        const QString word = capitalised(m_blocked);
        switch ((track.index / 50) % 3) {
        case 0:
            set(r, QStringLiteral("title"), word + QStringLiteral(" Sketch"));
            break;
        case 1:
            set(r, QStringLiteral("author"), m_artist + QStringLiteral(" x ") + word);
            break;
        default:
            set(r, QStringLiteral("song_path"),
                QStringLiteral("tracks/") + m_blocked + QStringLiteral("-") + id + QStringLiteral(".wav"));
            break;
        }
    }

    // Stores the whole object in the row again after each change. This also restores metadata that
    // the 4 percent roll had set to null, so a shape's keys are present whatever was drawn.
    auto setMeta = [&r, &sm](const QString &key, Value value) {
        set(sm, key, std::move(value));
        set(r, QStringLiteral("source_metadata"), sm);
    };
    switch (track.shape) {
    case Track::Shape::Plain:
    case Track::Shape::SnakeCaseMetadata:
        break;
    case Track::Shape::NumbersAsTextInMetadata:
        // The id column is an integer column and cannot hold text; the metadata object can, and
        // readers take only JSON numbers and booleans there.
        setMeta(QStringLiteral("lyricsTimingEstimated"), QStringLiteral("1"));
        // Pads the id to six digits, so 115 becomes "000115": text that looks like a number and
        // has leading zeros.
        setMeta(QStringLiteral("lyricsTimingOffsetMs"),
                QStringLiteral("%1").arg(track.id, 6, 10, QLatin1Char('0')));
        break;
    case Track::Shape::NumbersForText:
        set(r, QStringLiteral("title"), 1999);
        set(r, QStringLiteral("producers"), 12);
        set(r, QStringLiteral("length"), track.seconds);
        set(r, QStringLiteral("era"), 2019);
        set(r, QStringLiteral("source"), 7);
        set(r, QStringLiteral("leak_type"), 3);
        set(r, QStringLiteral("weekly_plays"), QString::number(rng.below(5000)));
        set(r, QStringLiteral("duration_seconds"), double(track.seconds) + 0.6);
        // The numbers stand in text columns and weekly_plays is text instead. The duration gains a
        // fraction, so 200 becomes 200.6.
        break;
    case Track::Shape::CreditsWithBreaks:
        set(r, QStringLiteral("producers"),
            producers[0] + QStringLiteral("\n\n  ") + producers[2] + QStringLiteral(" "));
        set(r, QStringLiteral("engineers"), QStringLiteral(" \r\n "));
        set(r, QStringLiteral("recording_locations"),
            locations[1] + QStringLiteral("\r\n") + locations[2] + QStringLiteral("\n"));
        set(r, QStringLiteral("uploaded_by"), QStringLiteral("\n ") + uploaders[3] + QStringLiteral(" \n"));
        break;
    case Track::Shape::DatesWithLabels:
        set(r, QStringLiteral("record_dates"),
            QStringLiteral("Recorded:\n2019-03-05.\n2019-03-05\nLate 2019..."));
        set(r, QStringLiteral("release_date"), QStringLiteral("2020-13-01"));
        set(r, QStringLiteral("preview_date"),
            QStringLiteral("2019-07-04 on a livestream, and again that autumn"));
        set(r, QStringLiteral("date_leaked"), QStringLiteral("2021-02-11T09:30:00.000Z"));
        // Covers a label line, a repeated date, a vague date, a month 13, a date followed by prose
        // and a full timestamp.
        break;
    case Track::Shape::AltTitleArrays:
        setMeta(QStringLiteral("alternateTitles"),
                Value::Array{QStringLiteral(" Lantern Song "), QStringLiteral("Lantern Song"), 7, Value(),
                             QStringLiteral("")});
        setMeta(QStringLiteral("alternativeTitles"), QStringLiteral("Never Reached"));
        // After trimming, the first two titles are equal; the rest of the array is a number, a
        // null and an empty text. The second key competes with a list that already has a usable
        // title.
        break;
    case Track::Shape::AltFallback:
        setMeta(QStringLiteral("alternateTitles"), Value::Array{});
        setMeta(QStringLiteral("alternativeTitles"), QStringLiteral("  Tidewater  "));
        // Here the first key holds an empty list, so a title can come only from the second key,
        // and it still needs trimming.
        break;
    case Track::Shape::StemSubcategory:
        set(r, QStringLiteral("source_category"), QStringLiteral("released"));
        setMeta(QStringLiteral("subcategory"), QStringLiteral("Stem"));
        break;
    case Track::Shape::EmptySubcategory:
        set(r, QStringLiteral("source_category"), QStringLiteral("Recording_Session"));
        setMeta(QStringLiteral("subcategory"), QStringLiteral(""));
        setMeta(QStringLiteral("subCategory"), QStringLiteral("instrumental"));
        // Both spellings are present, the first one empty, so the result shows whether a reader
        // stops at an empty value or moves on.
        break;
    case Track::Shape::AlmostNull:
        // Being applied last, this also clears the values set at fixed indexes above. The keys
        // remain, so the row keeps its full set of columns.
        for (auto &entry : r)
            if (entry.first != QLatin1String("id")) entry.second = Value();
        break;
    case Track::Shape::OddEras:
        set(r, QStringLiteral("era"), QStringLiteral("   \t"));
        break;
    case Track::Shape::InstrumentalVariant:
        set(r, QStringLiteral("title"), name + QStringLiteral(" (Instrumental)"));
        setMeta(QStringLiteral("subCategory"), QStringLiteral("raw"));
        break;
    }
    return r;
}

// full is handed to row as heavy, so without it the metadata has no word timings. An unknown
// column yields a default Value.
Value Catalog::cell(const Track &track, const QString &column, bool full) const {
    if (column == QLatin1String("id")) return track.id;
    // Answers the light lyrics cell without building a row. It must agree with what row gives when
    // heavy is off, including the AlmostNull shape, the only one that changes this column.
    if (column == QLatin1String("lyrics") && !full) {
        if (track.shape == Track::Shape::AlmostNull || track.lyrics == Track::Lyrics::Null) return Value();
        return track.lyrics == Track::Lyrics::Empty ? Value(QStringLiteral("")) : Value(QStringLiteral("…"));
    }
    // Each call builds the complete row for one value, so reading many columns of a track costs
    // less through row itself.
    const Value::Object r = row(track, full);
    for (const auto &[key, value] : r)
        if (key == column) return value;
    return Value();
}
