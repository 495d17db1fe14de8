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
            for (const QString &value : {QString(), QStringLiteral(""), QStringLiteral("é ünï"), longText}) {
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
