#include "catalog/song.h"

#include <QTest>
#include <QtConcurrent>
#include <functional>

namespace {

struct TextField {
    QString (Song::*get)() const;
    void (Song::*set)(const QString &);
};

// Every text a song holds, the repeated ones and its own alike.
QList<TextField> textFields() {
    return {{&Song::title, &Song::setTitle},   {&Song::author, &Song::setAuthor},
            {&Song::path, &Song::setPath},     {&Song::img, &Song::setImg},
            {&Song::len, &Song::setLen},       {&Song::cat, &Song::setCat},
            {&Song::era, &Song::setEra},       {&Song::created, &Song::setCreated},
            {&Song::prod, &Song::setProd},     {&Song::eng, &Song::setEng},
            {&Song::loc, &Song::setLoc},       {&Song::rec, &Song::setRec},
            {&Song::rel, &Song::setRel},       {&Song::prev, &Song::setPrev},
            {&Song::leaked, &Song::setLeaked}, {&Song::leakType, &Song::setLeakType},
            {&Song::up, &Song::setUp},         {&Song::src, &Song::setSrc},
            {&Song::disp, &Song::setDisp},     {&Song::sub, &Song::setSub},
            {&Song::nm, &Song::setNm},         {&Song::q, &Song::setQ},
            {&Song::eraKey, &Song::setEraKey}};
}

// A song's own texts, read both ways.
const QList<std::pair<Song::OwnText, QString (Song::*)() const>> ownTexts{
    {Song::Title, &Song::title},     {Song::Path, &Song::path}, {Song::Img, &Song::img},
    {Song::Created, &Song::created}, {Song::Nm, &Song::nm},     {Song::Q, &Song::q}};

void checkViews(const Song &s) {
    for (const auto &[which, get] : ownTexts) {
        const QString text = (s.*get)();
        QCOMPARE(s.view(which).isNull(), text.isNull());
        QCOMPARE(s.view(which).toString(), text);
    }
}

// A song as the decoders make one, among many: its block shares storage with its neighbours'.
Song packedSong(int i, const QString &title) {
    Song s;
    s.setId(i);
    s.setOwnTexts(title, QStringLiteral("songs/%1.mp3").arg(i),
                  i % 3 ? QString() : QStringLiteral("img/%1").arg(i),
                  QStringLiteral("2024-01-%1").arg(i % 28), title, QStringLiteral("key %1").arg(i),
                  i % 2 ? QStringList{QStringLiteral("alt %1").arg(i)} : QStringList{});
    return s;
}

// Titles of many lengths: short ones, blocks that no longer fit in the rest of a chunk, and
// blocks too large to share one.
QString titleOf(int i, int round) {
    static const int lengths[] = {0, 1, 12, 300, 5'000, 9'000, 70'000};
    const int length = lengths[i % 7] + i % 5;
    return QString(length, QChar(u'a' + (i + round) % 26)) + QString::number(i);
}

QList<Song> packedCatalog(int round) {
    QList<Song> songs;
    for (int i = 0; i < 700; ++i)
        songs.append(packedSong(i, titleOf(i, round)));
    return songs;
}

void checkPacked(const QList<Song> &songs, int round) {
    for (int i = 0; i < songs.size(); ++i) {
        const Song &s = songs[i];
        QCOMPARE(s.title(), titleOf(i, round));
        QCOMPARE(s.nm(), titleOf(i, round));
        QCOMPARE(s.path(), QStringLiteral("songs/%1.mp3").arg(i));
        QCOMPARE(s.img(), i % 3 ? QString() : QStringLiteral("img/%1").arg(i));
        QCOMPARE(s.img().isNull(), i % 3 != 0);
        QCOMPARE(s.q(), QStringLiteral("key %1").arg(i));
        QCOMPARE(s.alt(), i % 2 ? QStringList{QStringLiteral("alt %1").arg(i)} : QStringList{});
        checkViews(s);
    }
}

} // namespace

class TestSong : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each text keeps absent, empty and long values apart and leaves the others as they were,
    // whatever order the fields are set in.
    void everyTextHoldsAbsentEmptyAndLongValues() {
        const QString longText(70'000, QLatin1Char('x')); // longer than a one-unit length
        const QList<TextField> fields = textFields();
        for (int f = 0; f < fields.size(); ++f) {
            for (const QString &value : {QString(), QStringLiteral(""), QStringLiteral("é ünï"),
                                         QStringLiteral("東京 → ünï"), longText}) {
                Song s;
                for (int other = 0; other < fields.size(); ++other)
                    (s.*fields[other].set)(QStringLiteral("field %1").arg(other));
                s.setAlt({QStringLiteral("one"), QString()});
                (s.*fields[f].set)(value);
                const QString back = (s.*fields[f].get)();
                QCOMPARE(back.isNull(), value.isNull());
                QCOMPARE(back, value);
                QCOMPARE(back.size(), value.size());
                QCOMPARE(back.constData()[back.size()], QChar()); // ends in a zero like any QString
                for (int other = 0; other < fields.size(); ++other)
                    if (other != f) QCOMPARE((s.*fields[other].get)(), QStringLiteral("field %1").arg(other));
                checkViews(s);
                // An absent alternative title reads back empty, as it is written to the file.
                QCOMPARE(s.alt(), QStringList({QStringLiteral("one"), QStringLiteral("")}));
            }
        }
    }

    // Texts handed out share the song's storage; changing either side never shows in the other.
    void textsReadOutliveAndIgnoreChangesToTheSong() {
        QString title, copyTitle;
        {
            Song s;
            s.setTitle(QStringLiteral("Amber"));
            s.setPath(QStringLiteral("songs/1.mp3"));
            title = s.title();
            Song copy = s;
            copyTitle = copy.title();
            copy.setTitle(QStringLiteral("Other"));
            QCOMPARE(s.title(), QStringLiteral("Amber"));
            title.append(QStringLiteral(" Atlas")); // the song still holds its block: a copy
            QCOMPARE(s.title(), QStringLiteral("Amber"));
            QCOMPARE(s.path(), QStringLiteral("songs/1.mp3"));
        }
        QCOMPARE(title, QStringLiteral("Amber Atlas"));
        // Now the only holder of the song's block: growing it must not spill into a text that
        // follows it there, and nothing else reads that block any more.
        copyTitle.append(QString(40, QLatin1Char('!')));
        QCOMPARE(copyTitle, QStringLiteral("Amber") + QString(40, QLatin1Char('!')));
        copyTitle.prepend(QStringLiteral(">"));
        QVERIFY(copyTitle.startsWith(QStringLiteral(">Amber!")));
    }

    // Songs made in numbers share storage, yet each reads back exactly its own texts at every
    // length, and what was read (texts, a song kept aside) stays intact after the catalog is
    // replaced and new songs fill the memory the old ones left.
    void packedSongsKeepTheirTextsAcrossCatalogs() {
        QList<Song> songs = packedCatalog(0);
        checkPacked(songs, 0);
        QVERIFY(songs[0].title().isSharedWith(songs[1].title()));
        const QString keptTitle = songs[3].title(), keptPath = songs[400].path();
        const Song keptSong = songs[641];
        for (int round = 1; round <= 2; ++round) {
            songs = packedCatalog(round);
            checkPacked(songs, round);
        }
        QCOMPARE(keptTitle, titleOf(3, 0));
        QCOMPARE(keptPath, QStringLiteral("songs/400.mp3"));
        QCOMPARE(keptSong.title(), titleOf(641, 0));
        QCOMPARE(keptSong.q(), QStringLiteral("key 641"));
    }

    // A song changed after it was made moves to storage of its own; its neighbours, and a text
    // read from it and then grown, never see it.
    void aChangedPackedSongLeavesItsNeighboursAlone() {
        QList<Song> songs;
        for (int i = 0; i < 3; ++i)
            songs.append(packedSong(i, QStringLiteral("title %1").arg(i)));
        const QString before = songs[1].title();
        songs[1].setTitle(QString(200, QLatin1Char('t')));
        QCOMPARE(songs[1].title(), QString(200, QLatin1Char('t')));
        QVERIFY(!songs[1].title().isSharedWith(songs[0].title()));
        QCOMPARE(before, QStringLiteral("title 1"));
        QString grown = songs[0].q();
        grown.append(QString(64, QLatin1Char('!')));
        for (int i : {0, 2}) {
            QCOMPARE(songs[i].title(), QStringLiteral("title %1").arg(i));
            QCOMPARE(songs[i].q(), QStringLiteral("key %1").arg(i));
            QCOMPARE(songs[i].created(), QStringLiteral("2024-01-%1").arg(i));
        }
        QCOMPARE(songs[1].path(), QStringLiteral("songs/1.mp3"));
        QCOMPARE(songs[1].nm(), QStringLiteral("title 1"));
    }

    // Songs compare field by field: any one text, number, flag or alternative title apart makes
    // them differ; an absent title, author, path, category, name or key equals an empty one,
    // as the plain texts once did; and how a song was built does not matter.
    void songsCompareFieldByField() {
        const QList<TextField> fields = textFields();
        const auto filled = [&fields] {
            Song s;
            s.setId(5);
            for (int f = 0; f < fields.size(); ++f)
                (s.*fields[f].set)(QStringLiteral("field %1").arg(f));
            s.setAlt({QStringLiteral("one")});
            return s;
        };
        const QSet<QString> blankAlike{QStringLiteral("title"), QStringLiteral("author"),
                                       QStringLiteral("path"),  QStringLiteral("cat"),
                                       QStringLiteral("nm"),    QStringLiteral("q")};
        const QStringList names{
            QStringLiteral("title"),    QStringLiteral("author"),  QStringLiteral("path"),
            QStringLiteral("img"),      QStringLiteral("len"),     QStringLiteral("cat"),
            QStringLiteral("era"),      QStringLiteral("created"), QStringLiteral("prod"),
            QStringLiteral("eng"),      QStringLiteral("loc"),     QStringLiteral("rec"),
            QStringLiteral("rel"),      QStringLiteral("prev"),    QStringLiteral("leaked"),
            QStringLiteral("leakType"), QStringLiteral("up"),      QStringLiteral("src"),
            QStringLiteral("disp"),     QStringLiteral("sub"),     QStringLiteral("nm"),
            QStringLiteral("q"),        QStringLiteral("eraKey")};
        QCOMPARE(names.size(), fields.size());
        QVERIFY(filled().sameFields(filled()));
        for (int f = 0; f < fields.size(); ++f) {
            Song a = filled(), b = filled();
            (b.*fields[f].set)(QStringLiteral("other"));
            QVERIFY2(!a.sameFields(b) && !b.sameFields(a), qPrintable(names[f]));
            (a.*fields[f].set)(QString());
            (b.*fields[f].set)(QStringLiteral(""));
            QVERIFY2(a.sameFields(b) == blankAlike.contains(names[f]), qPrintable(names[f]));
            QVERIFY2(b.sameFields(a) == blankAlike.contains(names[f]), qPrintable(names[f]));
        }
        const QList<std::function<void(Song &)>> changes{
            [](Song &s) { s.setId(6); },    [](Song &s) { s.setDur(1); },
            [](Song &s) { s.setPlays(1); }, [](Song &s) { s.setLyr(true); },
            [](Song &s) { s.setWt(true); }, [](Song &s) { s.setEst(true); },
            [](Song &s) { s.setAlt({}); },  [](Song &s) { s.setAlt({QStringLiteral("one"), QString()}); },
        };
        for (const auto &change : changes) {
            Song b = filled();
            change(b);
            QVERIFY(!filled().sameFields(b));
        }
        // The same texts, once set one by one and once decoded at once with the name held as
        // the title: equal both ways.
        Song byParts;
        byParts.setId(1);
        byParts.setTitle(QStringLiteral("Amber"));
        byParts.setNm(QStringLiteral("Amber"));
        byParts.setPath(QStringLiteral("songs/1.mp3"));
        byParts.setQ(QStringLiteral("amber"));
        Song atOnce;
        atOnce.setId(1);
        atOnce.setOwnTexts(QStringLiteral("Amber"), QStringLiteral("songs/1.mp3"), QString(), QString(),
                           QStringLiteral("Amber"), QStringLiteral("amber"), {});
        QVERIFY(byParts.sameFields(atOnce) && atOnce.sameFields(byParts));
        atOnce.setNm(QStringLiteral("Amber!"));
        QVERIFY(!byParts.sameFields(atOnce) && !atOnce.sameFields(byParts));
    }

    // The display name held as "the title" stays what it was when the title changes.
    void aNameEqualToTheTitleSurvivesATitleChange() {
        Song s;
        s.setTitle(QStringLiteral("Amber"));
        s.setNm(QStringLiteral("Amber"));
        s.setTitle(QStringLiteral("Amber (demo)"));
        QCOMPARE(s.nm(), QStringLiteral("Amber"));
        QCOMPARE(s.title(), QStringLiteral("Amber (demo)"));
        QVERIFY(Song().nm().isNull());
    }

    // A song holds a repeated text's number in three bytes: numbers past one and two bytes read
    // back their own texts.
    void repeatedTextsBeyondTwoBytesOfNumbers() {
        QList<Song> songs;
        for (int i = 0; i < 70'000; ++i) {
            Song s;
            s.setLoc(QStringLiteral("place %1").arg(i));
            songs.append(s);
        }
        QVERIFY(songs.last().sharedNumber(Song::Loc) > 0xFFFF);
        for (int i = 0; i < songs.size(); ++i)
            QCOMPARE(songs[i].loc(), QStringLiteral("place %1").arg(i));
    }

    // Repeated texts are stored once for every thread; the same text is the same on all.
    void repeatedTextsAreSharedAcrossThreads() {
        const auto make = [](int i) {
            Song s;
            s.setEra(QStringLiteral("era %1").arg(i % 7));
            s.setProd(i % 3 ? QStringLiteral("") : QString());
            return s;
        };
        QList<int> numbers;
        for (int i = 0; i < 2000; ++i)
            numbers.append(i);
        const QList<Song> songs = QtConcurrent::blockingMapped(numbers, std::function<Song(int)>(make));
        for (int i = 0; i < songs.size(); ++i) {
            QCOMPARE(songs[i].era(), QStringLiteral("era %1").arg(i % 7));
            QCOMPARE(songs[i].prod().isNull(), i % 3 == 0);
            QVERIFY(songs[i].prod().isEmpty());
        }
        // One text, one number: made on different threads, equal eras are one pool entry.
        for (int i = 7; i < songs.size(); i += 97)
            QCOMPARE(songs[i].sharedNumber(Song::Era), songs[i % 7].sharedNumber(Song::Era));
        QVERIFY(songs[0].sharedNumber(Song::Era) != songs[1].sharedNumber(Song::Era));
        QVERIFY(songs[0].sameFields(songs[21]));
        QVERIFY(!songs[0].sameFields(songs[1]));
    }
};

QTEST_MAIN(TestSong)
#include "test_song.moc"
