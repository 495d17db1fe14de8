/*
 * Runs DetailLoader::loadDetail against a fake archive, a temporary folder and a clock set by
 * hand, and checks which source answers. A fresh detail comes from memory or its file, a stale or
 * absent one asks the archive, and when that fails the loader falls back to the old file, then to
 * what the catalog and the saved lyrics know. The callbacks given to the loader read the fixture's
 * members at each call, so a test steers a living loader by changing m_now, m_archive, m_catalog
 * or m_saved between loads. Freshness is probed at 23 and 25 hours, on either side of the limit.
 */
#include "catalog/detailloader.h"
#include "platform/files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

// Holds an archive answer back until the test opens it.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

namespace {

// Clock values and fetchedAt are in seconds, so 23 * hour is an age of 82800.
constexpr double hour = 3600;
constexpr double start = 1'700'000'000;

// The archive as the loader sees it: counts requests and answers after a short wait, so every
// load really suspends on the fetch.
struct FakeArchive {
    int requests = 0;
    // A string is the failed outcome and a Detail the successful one; a new FakeArchive is thus
    // offline until a test gives it a reply.
    DetailLoader::Fetched reply = QStringLiteral("no connection");
    Gate *gate = nullptr;
};

// The coroutine keeps only the pointer, so the archive must outlive every pending answer. The
// request is counted before the first suspension, which lets a test wait for the count to know
// that a fetch is under way.
QCoro::Task<DetailLoader::Fetched> answer(FakeArchive *archive, qint64 id) {
    ++archive->requests;
    if (archive->gate)
        co_await qCoro(archive->gate, &Gate::opened);
    else
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    // The reply is read after the wait and copied, so stamping the requested id leaves the
    // archive's own reply as the test set it. A failure string passes through unchanged.
    DetailLoader::Fetched reply = archive->reply;
    if (auto *detail = std::get_if<Detail>(&reply)) detail->id = id;
    co_return reply;
}

// The id stays unset here; answer() or writeDetailFile() fills it in, and a test comparing whole
// details must set it on its own copy.
Detail archived(const QString &lyrics, double fetchedAt) {
    Detail detail;
    detail.lyrics = lyrics;
    detail.words = QList<WordTiming>{{1, 2, lyrics}};
    detail.prod = QStringLiteral("archive producer");
    detail.plays = 12;
    detail.fetchedAt = fetchedAt;
    return detail;
}

// Producer and plays differ from those of archived() (7 plays against 12), so a comparison shows
// which source a value came from.
Song catalogSong(qint64 id) {
    Song song;
    song.setId(id);
    song.setTitle(QStringLiteral("Catalog Title"));
    song.setAlt({QStringLiteral("Other Title")});
    song.setDisp(QStringLiteral("Session"));
    song.setSub(QStringLiteral("raw"));
    song.setProd(QStringLiteral("catalog producer"));
    song.setRec(QStringLiteral("Jan 31, 2020"));
    song.setUp(QStringLiteral("keeper"));
    song.setPlays(7);
    song.setCreated(QStringLiteral("2024-05-01"));
    return song;
}

DetailLyrics savedLyrics() {
    DetailLyrics saved;
    saved.lyrics = QStringLiteral("[00:01.00] saved line");
    saved.offsetMs = 40;
    saved.estimated = true;
    return saved;
}

} // namespace

class TestDetailLoader : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    double m_now = start;
    FakeArchive m_archive;
    QHash<qint64, Song> m_catalog;
    QHash<qint64, DetailLyrics> m_saved;

    // Each loader starts with an empty memory but shares the folder, so a second one made in the
    // same test sees the files the first one wrote.
    std::unique_ptr<DetailLoader> makeLoader() {
        auto loader = std::make_unique<DetailLoader>(
            [this](qint64 id) { return answer(&m_archive, id); }, m_dir->path(), [this] { return m_now; },
            [this](qint64 id) -> std::optional<Song> {
                const auto found = m_catalog.constFind(id);
                return found == m_catalog.constEnd() ? std::nullopt : std::optional(*found);
            });
        loader->setSavedLyrics([this](qint64 id) -> std::optional<DetailLyrics> {
            const auto found = m_saved.constFind(id);
            return found == m_saved.constEnd() ? std::nullopt : std::optional(*found);
        });
        return loader;
    }

    QString detailPath(qint64 id) const { return m_dir->filePath(QStringLiteral("details/%1.json").arg(id)); }

    // A failing QVERIFY returns from this helper only: the test is marked as failed but its body
    // runs on.
    void writeDetailFile(qint64 id, Detail detail) {
        detail.id = id;
        QVERIFY(files::writeAtomically(detailPath(id), encodeDetail(detail)));
    }

    // Gives nullopt both when the file can't be read and when its contents don't decode.
    std::optional<Detail> fileDetail(qint64 id) const {
        const auto bytes = files::read(detailPath(id));
        return bytes ? decodeDetail(*bytes) : std::nullopt;
    }

private Q_SLOTS:
    void init() {
        // Runs before every test and every data row. Replacing the pointer destroys the previous
        // folder with its files, so no row finds details left by another.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_now = start;
        m_archive = FakeArchive();
        m_catalog.clear();
        m_saved.clear();
    }

    void freshFileIsServedWithoutRequest() {
        const Detail onDisk = archived(QStringLiteral("from file"), start - 23 * hour);
        // The file and the archive hold different lyrics, so an answer from the wrong source can't
        // pass unnoticed.
        writeDetailFile(1, onDisk);
        m_archive.reply = archived(QStringLiteral("from archive"), start);
        auto loader = makeLoader();

        const auto detail = QCoro::waitFor(loader->loadDetail(1));
        QVERIFY(detail);
        QCOMPARE(detail->lyrics, onDisk.lyrics);
        QCOMPARE(detail->fetchedAt, onDisk.fetchedAt);
        QCOMPARE(m_archive.requests, 0);
        // A detail read from the file is put in memory too, not only one that was fetched.
        QCOMPARE(loader->detailCache().value(1), *detail);
    }

    void staleFileTriggersFetch_data() {
        QTest::addColumn<bool>("archiveUp");
        QTest::newRow("archive answers") << true;
        QTest::newRow("archive fails, old file served") << false;
    }

    void staleFileTriggersFetch() {
        QFETCH(bool, archiveUp);
        Detail onDisk = archived(QStringLiteral("from file"), start - 25 * hour);
        writeDetailFile(2, onDisk);
        // writeDetailFile stamped the id on its own copy, so this one needs it as well before it
        // can be compared.
        onDisk.id = 2;
        Detail fetched = archived(QStringLiteral("from archive"), start);
        fetched.id = 2;
        if (archiveUp)
            m_archive.reply = fetched;
        else
            m_archive.reply = QStringLiteral("vault replied 503");
        auto loader = makeLoader();

        const Detail want = archiveUp ? fetched : onDisk;
        QCOMPARE(QCoro::waitFor(loader->loadDetail(2)), std::optional(want));
        QCOMPARE(m_archive.requests, 1);
        QCOMPARE(loader->detailCache().value(2), want);
        QCOMPARE(fileDetail(2), std::optional(want)); // replaced only by a successful fetch

        // The old copy keeps its fetchedAt, so it is never mistaken for fresh.
        QCOMPARE(QCoro::waitFor(loader->loadDetail(2)), std::optional(want));
        // A fetched detail has fetchedAt equal to m_now, age zero, so the second load makes no
        // request. The old file's copy is still 25 hours old and asks again.
        QCOMPARE(m_archive.requests, archiveUp ? 1 : 2);
    }

    void memoryServesUntilStale() {
        m_archive.reply = archived(QStringLiteral("first"), start);
        auto loader = makeLoader();
        QVERIFY(QCoro::waitFor(loader->loadDetail(3)));
        QCOMPARE(m_archive.requests, 1);

        // Neither the file nor the archive is consulted for a fresh detail held in memory.
        QVERIFY(QFile::remove(detailPath(3)));
        m_archive.reply = QStringLiteral("no connection");
        // With the file removed and the archive failing, only memory is left to answer at this
        // age.
        m_now = start + 23 * hour;
        const auto held = QCoro::waitFor(loader->loadDetail(3));
        QVERIFY(held);
        QCOMPARE(held->lyrics, std::optional(QStringLiteral("first")));
        QCOMPARE(m_archive.requests, 1);

        m_archive.reply = archived(QStringLiteral("second"), start + 25 * hour);
        // The copy held since start is now 25 hours old, past the limit, so memory no longer
        // serves it and a second request goes out.
        m_now = start + 25 * hour;
        const auto renewed = QCoro::waitFor(loader->loadDetail(3));
        QVERIFY(renewed);
        QCOMPARE(renewed->lyrics, std::optional(QStringLiteral("second")));
        QCOMPARE(m_archive.requests, 2);

        loader->clearCache();
        QVERIFY(loader->detailCache().isEmpty());
    }

    void archiveFailureWithoutFile_data() {
        QTest::addColumn<bool>("inCatalog");
        QTest::addColumn<bool>("hasSaved");
        QTest::newRow("unknown everywhere") << false << false;
        QTest::newRow("catalog only") << true << false;
        QTest::newRow("catalog and saved lyrics") << true << true;
        QTest::newRow("saved lyrics only") << false << true;
    }

    // With no file to fall back on, the detail is pieced together from the catalog's song and the
    // saved lyrics. Either one alone is enough; with neither the load gives nullopt.
    void archiveFailureWithoutFile() {
        QFETCH(bool, inCatalog);
        QFETCH(bool, hasSaved);
        const qint64 id = 404;
        if (inCatalog) m_catalog.insert(id, catalogSong(id));
        if (hasSaved) m_saved.insert(id, savedLyrics());
        m_archive.reply = QStringLiteral("vault replied 404");
        auto loader = makeLoader();

        const auto detail = QCoro::waitFor(loader->loadDetail(id));
        QCOMPARE(m_archive.requests, 1);
        if (!inCatalog && !hasSaved) {
            QCOMPARE(detail, std::nullopt);
        } else {
            QVERIFY(detail);
            Detail want;
            want.id = id;
            if (inCatalog) {
                const Song song = catalogSong(id);
                want.alt = song.alt();
                want.disp = presentText(song.disp());
                want.sub = presentText(song.sub());
                want.prod = presentText(song.prod());
                want.rec = presentText(song.rec());
                want.up = presentText(song.up());
                want.plays = song.plays();
                want.created = presentText(song.created());
            }
            if (hasSaved) want.setLyricFields(savedLyrics());
            QCOMPARE(*detail, want);
            // A zero fetchedAt tells that the detail never came from the archive.
            QCOMPARE(detail->fetchedAt, 0.0);
        }

        // Nothing was kept, so the next call asks the archive again.
        QVERIFY(loader->detailCache().isEmpty());
        QVERIFY(!QFile::exists(detailPath(id)));
        QCoro::waitFor(loader->loadDetail(id));
        QCOMPARE(m_archive.requests, 2);
    }

    void unreadableFileCountsAsAbsent_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("directory");
        QTest::newRow("not json") << QByteArray("{\"id\":5,\"plays\"") << false;
        QTest::newRow("required key missing")
            << QByteArray("{\"id\":5,\"offsetMs\":0,\"estimated\":false,\"alt\":[],\"plays\":0}") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        // A folder named like the file defeats both the read and the later write.
        QTest::newRow("folder in its place") << QByteArray() << true;
    }

    void unreadableFileCountsAsAbsent() {
        QFETCH(QByteArray, contents);
        QFETCH(bool, directory);
        const qint64 id = 5;
        if (directory)
            QVERIFY(QDir().mkpath(detailPath(id)));
        else
            QVERIFY(files::writeAtomically(detailPath(id), contents));
        auto loader = makeLoader();

        // No stale copy to fall back on.
        QCOMPARE(QCoro::waitFor(loader->loadDetail(id)), std::nullopt);
        QCOMPARE(m_archive.requests, 1);

        // A successful fetch replaces the file; when it cannot be written the detail still serves.
        Detail fetched = archived(QStringLiteral("from archive"), start);
        fetched.id = id;
        m_archive.reply = fetched;
        QCOMPARE(QCoro::waitFor(loader->loadDetail(id)), std::optional(fetched));
        // In the folder row nothing could be written, so the file side stays empty while memory
        // still holds the fetched detail.
        QCOMPARE(fileDetail(id), directory ? std::nullopt : std::optional(fetched));
        QCOMPARE(loader->detailCache().value(id), fetched);
    }

    void savedLyricsWinButFileKeepsArchiveLyrics() {
        Detail fetched = archived(QStringLiteral("archive lyrics"), start);
        fetched.id = 6;
        m_archive.reply = fetched;
        m_saved.insert(6, savedLyrics());
        auto loader = makeLoader();

        const auto detail = QCoro::waitFor(loader->loadDetail(6));
        QVERIFY(detail);
        QCOMPARE(detail->lyricFields(), savedLyrics());
        QCOMPARE(detail->prod, fetched.prod);
        // The saved lyrics are laid over the returned detail only. Writing them to the file would
        // lose the archive's own lyrics.
        QCOMPARE(fileDetail(6), std::optional(fetched));

        // Applied to the file's copy as well.
        auto fresh = makeLoader();
        // This loader's memory is empty, so the detail comes from the file, and the request count
        // stays at 1.
        const auto fromFile = QCoro::waitFor(fresh->loadDetail(6));
        QVERIFY(fromFile);
        QCOMPARE(fromFile->lyricFields(), savedLyrics());
        QCOMPARE(m_archive.requests, 1);
    }

    void loaderGoneMidFetchGivesNothing() {
        Gate gate;
        m_archive.gate = &gate;
        m_archive.reply = archived(QStringLiteral("late"), start);
        auto loader = makeLoader();
        QCoro::Task<std::optional<Detail>> task = loader->loadDetail(7);
        // The gate may open only once answer() is waiting on it: a signal emitted earlier would be
        // missed and the task would never finish.
        QTRY_COMPARE(m_archive.requests, 1);
        // The load is suspended in its fetch here. When it resumes it must notice that its loader
        // is gone, and neither touch it nor write the file.
        loader.reset();
        Q_EMIT gate.opened();
        QCOMPARE(QCoro::waitFor(std::move(task)), std::nullopt);
        QVERIFY(!QFile::exists(detailPath(7)));
    }
};

// The coroutines need an event loop for their timers, which this main provides through a
// QCoreApplication without any GUI.
QTEST_GUILESS_MAIN(TestDetailLoader)
#include "test_detailloader.moc"
