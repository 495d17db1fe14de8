// The shell's rules: prompts, splash texts, routes, presentation state, icons, the command line,
// and the window's first frame.
#include "app/launchoptions.h"
#include "fakes/fakeaudioplayer.h"
#include "fakes/fakehttpclient.h"
#include "playback/player.h"
#include "playback/playerfixture.h"
#include "platform/clock.h"
#include "screens/shell/route.h"
#include "screens/shell/shellrules.h"
#include "screens/shell/uistate.h"
#include "screens/shellwindow.h"
#include "screens/theme/icontable.h"
#include "store/appstore.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <atomic>

// Checks the shell's rules by calling them directly and comparing the answers with tables of
// expected values, with presentation state or with a live store. The tests that need a store get
// it from freshStore, which puts it on a fake HTTP client and a temporary folder; cleanup takes it
// down again after each test. The icon test reads the QML sources and the installed icon font, and
// the window test loads the real QML shell with a fake audio player. The profile test works on a
// temporary copy of the demo profile, so the source tree is never written to.
Q_IMPORT_QML_PLUGIN(AurelinPlugin)

namespace {

// Both files must be installed: iconTable fails, and does not skip, when either cannot be opened.
// The style sheet proves which name belongs to a codepoint, the font proves that the codepoint can
// be drawn.
const QString fontFile =
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
const QString fontCss = QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/css/material-design-icons.css");

// Every symbolic name the screens' QML asks for: string literals given to a "symbol" or "icon"
// property, including both arms of a choice written on the same line.
QMap<QString, QString> iconNamesUsedInScreens() {
    // The colon has to follow the word directly, so "icon.name:" does not match. Everything after
    // it is captured, which is how a line like symbol: on ? "a" : "b" yields both names. Any other
    // string later on that line would be taken for an icon name too.
    static const QRegularExpression property(QStringLiteral("\\b(symbol|icon)\\s*:\\s*(.*)$"));
    static const QRegularExpression literal(QStringLiteral("\"([^\"]*)\""));
    QMap<QString, QString> names; // name -> where
    QDirIterator files(QStringLiteral(AURELIN_SOURCE_DIR "/src/screens"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        int lineNumber = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            ++lineNumber;
            const auto match = property.match(line);
            if (!match.hasMatch()) continue;
            auto literals = literal.globalMatch(match.captured(2));
            while (literals.hasNext()) {
                const QString name = literals.next().captured(1);
                // An empty literal is the "no icon" arm of a choice and needs no glyph. A name
                // used more than once keeps the place scanned last, written as folder, file and
                // line, such as "shell/Tabs.qml:12", for the failure message.
                if (!name.isEmpty()) names.insert(name, path.section(QLatin1Char('/'), -2) + QLatin1Char(':') +
                                                            QString::number(lineNumber));
            }
        }
    }
    return names;
}

} // namespace

// Qt Test runs the private slots in order. A slot ending in _data supplies the rows for its
// namesake, and each row is a run of its own with cleanup after it.
class TestShell : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Members are destroyed in reverse order, so the store goes before the API it was built on,
    // the API before this client, and the folder last. Keep the declarations in this order.
    std::unique_ptr<fakes::FakeHttpClient> m_http;
    std::unique_ptr<VaultAPI> m_api;
    std::unique_ptr<AppStore> m_store;

    // Replaces the whole chain, so each caller starts with an empty folder and no playlists. The
    // reference is good until the next call or until cleanup, whichever comes first.
    AppStore &freshStore() {
        // The old store must go before the client, API and folder under it are replaced.
        m_store.reset();
        // Work the old store left in the global pool could still be touching the old folder or
        // client, so it is waited for before either is replaced.
        QThreadPool::globalInstance()->waitForDone();
        m_dir = std::make_unique<QTemporaryDir>();
        m_http = std::make_unique<fakes::FakeHttpClient>();
        m_api = std::make_unique<VaultAPI>(*m_http, fixture::endpoints);
        m_store = std::make_unique<AppStore>(*m_api, Clock::system(), m_dir->path());
        return *m_store;
    }

private Q_SLOTS:
    // Runs after every test and every data row, also those that made no store, where the reset
    // does nothing. A test's own locals are gone by now, so a player or QML engine made on the
    // store never outlives it.
    void cleanup() {
        m_store.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    // A blank text is named after the number of playlists plus one: 2 existing give #3 and 9 give
    // #10. Only spaces and tabs count as blank or are trimmed, so "mix\n" keeps its line break and
    // a general whitespace trim would fail that row.
    void newPlaylistNames_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("existing");
        QTest::addColumn<QString>("name");
        QTest::newRow("only spaces, two playlists") << "   " << 2 << "my playlist #3";
        QTest::newRow("empty, none yet") << "" << 0 << "my playlist #1";
        QTest::newRow("tabs and spaces") << "\t \t" << 9 << "my playlist #10";
        QTest::newRow("trimmed both ends") << " \tnight drive\t " << 0 << "night drive";
        QTest::newRow("inner spaces kept") << "a  b" << 0 << "a  b";
        QTest::newRow("line break is not trimmed") << "mix\n" << 0 << "mix\n";
    }
    void newPlaylistNames() {
        QFETCH(QString, text);
        QFETCH(int, existing);
        QFETCH(QString, name);
        QCOMPARE(shell::newPlaylistName(text, existing), name);
    }

    // Unlike a new playlist, a renamed one gets no numbered name when the text is blank: the rule
    // returns no value and the caller leaves the name alone.
    void renamedNames_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name"); // empty: the name is kept
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << " \t " << "";
        QTest::newRow("trimmed") << "  late set " << "late set";
    }
    void renamedNames() {
        QFETCH(QString, text);
        QFETCH(QString, name);
        // No value is turned into an empty string, so that one text column can express both
        // outcomes.
        QCOMPARE(shell::renamedPlaylistName(text).value_or(QString()), name);
    }

    // The rows pin down which fact wins. An error replaces the progress text only while no songs
    // are shown: 2000 rows with 0 songs give the error text, the same with 5 songs gives the
    // count. One row is "1 track", and thousands are grouped with a comma.
    void splashTexts_data() {
        QTest::addColumn<QString>("loadError");
        QTest::addColumn<int>("songs");
        QTest::addColumn<int>("progress");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("retry");
        const QString down = QStringLiteral("could not reach the vault. check your connection\u2026");
        QTest::newRow("opening") << "" << 0 << 0 << true << "opening the vault\u2026" << false;
        QTest::newRow("first rows") << "" << 0 << 1 << true << "loading the vault\u2026 1 track" << false;
        QTest::newRow("grouped count") << "" << 0 << 12345 << true << "loading the vault\u2026 12,345 tracks" << false;
        QTest::newRow("failed, still loading") << "vault replied 503" << 0 << 0 << true << down << false;
        QTest::newRow("failed, stopped") << "vault replied 503" << 0 << 0 << false << down << true;
        QTest::newRow("failed after some rows") << "timed out" << 0 << 2000 << false << down << true;
        QTest::newRow("failed with songs shown")
            << "timed out" << 5 << 2000 << false << "loading the vault\u2026 2,000 tracks" << true;
    }
    void splashTexts() {
        QFETCH(QString, loadError);
        QFETCH(int, songs);
        QFETCH(int, progress);
        QFETCH(bool, loading);
        QFETCH(QString, status);
        QFETCH(bool, retry);
        QCOMPARE(shell::splashStatus(loadError, songs, progress), status);
        // The retry rule looks at the error and at whether loading goes on, not at the songs. The
        // button can therefore be offered beside a progress text, as in the last row, and is held
        // back while a load is still running.
        QCOMPARE(shell::splashOffersRetry(loadError, loading), retry);
    }

    // The prompts act on the real store: the library file is written and the toast shown.
    void createFromPrompt() {
        AppStore &store = freshStore();
        UIState ui;
        // Two playlists exist before the prompt is used, so the blank text below must become
        // number 3.
        store.createPlaylist(QStringLiteral("one"), {});
        store.createPlaylist(QStringLiteral("two"), {});
        // A value that is not null means the prompt is open, and the list holds the songs the new
        // playlist starts with. Creating the playlist sets it back to null, which closes the
        // prompt.
        ui.setNewPlaylistFor(QVariantList{7, 8});
        shell::createPlaylistFromPrompt(store, ui, QStringLiteral("   "));
        QCOMPARE(store.lib().playlists.size(), 3);
        QCOMPARE(store.lib().playlists.last().name, QStringLiteral("my playlist #3"));
        QCOMPARE(store.lib().playlists.last().songs, (QList<qint64>{7, 8}));
        QCOMPARE(store.toastText(), QStringLiteral("created my playlist #3"));
        QCOMPARE(store.toastKind(), QStringLiteral("ok"));
        QVERIFY(ui.newPlaylistFor().isNull());

        // From the library: an empty list of songs.
        ui.setNewPlaylistFor(QVariantList{});
        // An empty list is not null, so the prompt counts as open and a playlist without songs is
        // made. Treating the two alike would break creating one from the library.
        shell::createPlaylistFromPrompt(store, ui, QStringLiteral(" road "));
        QCOMPARE(store.lib().playlists.last().name, QStringLiteral("road"));
        QVERIFY(store.lib().playlists.last().songs.isEmpty());

        // A prompt already closed creates nothing.
        shell::createPlaylistFromPrompt(store, ui, QStringLiteral("late"));
        // The four are "one", "two", "my playlist #3" and "road"; "late" was not added.
        QCOMPARE(store.lib().playlists.size(), 4);

        // A second store on the same folder sees only what is on disk. The first one is still
        // alive, so the playlists must have been written as they were made and not when the store
        // closed.
        AppStore reread(*m_api, Clock::system(), m_dir->path());
        QCOMPARE(reread.lib().playlists.size(), 4);
    }

    void renameAndDeleteFromPrompts() {
        AppStore &store = freshStore();
        UIState ui;
        const Playlist made = store.createPlaylist(QStringLiteral("first"), {1});
        // A snapshot of the playlist as the prompt saw it. It keeps the name "first" after the
        // rename below, which is what lets the deletion show that the playlist is looked up by its
        // id.
        const QVariantMap asShown{{QStringLiteral("id"), made.id}, {QStringLiteral("name"), made.name}};

        ui.setRenamePlaylist(asShown);
        // A blank name changes nothing in the library but still closes the prompt.
        shell::renamePlaylistFromPrompt(store, ui, QStringLiteral(" \t"));
        QCOMPARE(store.lib().playlists.first().name, QStringLiteral("first"));
        QVERIFY(ui.renamePlaylist().isNull());

        ui.setRenamePlaylist(asShown);
        shell::renamePlaylistFromPrompt(store, ui, QStringLiteral("  second "));
        QCOMPARE(store.lib().playlists.first().name, QStringLiteral("second"));
        QVERIFY(ui.renamePlaylist().isNull());

        // The name the toast gives is the playlist's own, not the one the confirmation was
        // opened with; a playlist that is already gone is not reported deleted.
        QSignalSpy toasts(&store, &AppStore::toastChanged);
        // The snapshot still says "first" while the library says "second", so the toast can only
        // be right if the name is read from the library before the playlist is removed.
        ui.setConfirmDeletePlaylist(asShown);
        shell::deletePlaylistFromConfirmation(store, ui);
        QVERIFY(store.lib().playlists.isEmpty());
        QVERIFY(ui.confirmDeletePlaylist().isNull());
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(store.toastText(), QStringLiteral("deleted second"));
        QCOMPARE(store.toastKind(), QStringLiteral("ok"));

        // The same confirmation again, now for an id the library no longer has: it must close, and
        // the toast count must stay at 1.
        ui.setConfirmDeletePlaylist(asShown);
        shell::deletePlaylistFromConfirmation(store, ui);
        QVERIFY(ui.confirmDeletePlaylist().isNull());
        QCOMPARE(toasts.count(), 1);
    }

    // Two routes are equal only when both their case and their payload match: cat "x" and era "x"
    // share a key and still differ.
    void routes_data() {
        QTest::addColumn<Route>("a");
        QTest::addColumn<Route>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same category") << Route::cat(QStringLiteral("stems")) << Route::cat(QStringLiteral("stems")) << true;
        QTest::newRow("other category") << Route::cat(QStringLiteral("stems")) << Route::cat(QStringLiteral("misc")) << false;
        QTest::newRow("same key, other case") << Route::cat(QStringLiteral("x")) << Route::era(QStringLiteral("x")) << false;
        QTest::newRow("playlist ids") << Route::playlist(QStringLiteral("a1")) << Route::playlist(QStringLiteral("a1")) << true;
        QTest::newRow("no payload, same") << Route::recent() << Route::recent() << true;
        QTest::newRow("no payload, other") << Route::liked() << Route::downloads() << false;
    }
    void routes() {
        QFETCH(Route, a);
        QFETCH(Route, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        // Equal routes must hash alike or a QSet would hold both. Unequal ones may collide, so
        // their hashes are not compared; the size of the set below covers both outcomes.
        if (equal) QCOMPARE(qHash(a), qHash(b));
        QSet<Route> set{a, b};
        QCOMPARE(set.size(), equal ? 1 : 2);
    }

    void routeNames() {
        QCOMPARE(Route::cat(QStringLiteral("x")).name(), QStringLiteral("cat"));
        QCOMPARE(Route::playlist(QStringLiteral("x")).name(), QStringLiteral("playlist"));
        QCOMPARE(Route::era(QStringLiteral("x")).name(), QStringLiteral("era"));
        QCOMPARE(Route::recent().name(), QStringLiteral("recent"));
        QCOMPARE(Route::liked().name(), QStringLiteral("liked"));
        QCOMPARE(Route::downloads().name(), QStringLiteral("downloads"));
        QVERIFY(!Route().isValid());

        UIState ui;
        QSignalSpy pushed(&ui, &UIState::routeRequested);
        // An invalid route is dropped without a signal, so the single signal recorded must carry
        // the era route pushed after it.
        ui.push(Route());
        ui.push(Route::era(QStringLiteral("e")));
        QCOMPARE(pushed.count(), 1);
        QCOMPARE(pushed.first().first().value<Route>(), Route::era(QStringLiteral("e")));
    }

    // A write of the value already held notifies nobody; none is stored as an invalid value.
    void presentationState() {
        UIState ui;
        QCOMPARE(ui.tab(), 0);
        QVERIFY(!ui.nowPlaying() && !ui.lyricsMode() && !ui.queueSheet() && !ui.confirmReset());
        QVERIFY(ui.detailsSong().isNull() && ui.playlistPicker().isNull() && ui.newPlaylistFor().isNull());
        QVERIFY(ui.renamePlaylist().isNull() && ui.confirmDeletePlaylist().isNull());

        // Four writes make one signal: the first 2 is a change, the second is the value already
        // held, and 4 and -1 are out of range and leave the tab at 2 without being clamped.
        QSignalSpy tab(&ui, &UIState::tabChanged);
        ui.setTab(2);
        ui.setTab(2);
        ui.setTab(4);
        ui.setTab(-1);
        QCOMPARE(ui.tab(), 2);
        QCOMPARE(tab.count(), 1);

        QSignalSpy picker(&ui, &UIState::playlistPickerChanged);
        // QML may hand over ids as text or as numbers. Both lists mean 3 and 4, so the second
        // write is no change and gives no signal.
        ui.setPlaylistPicker(QVariantList{QStringLiteral("3"), 4});
        ui.setPlaylistPicker(QVariantList{3, 4});
        QCOMPARE(picker.count(), 1);
        QCOMPARE(UIState::idsOf(ui.playlistPicker()), (QList<qint64>{3, 4}));
        // A JavaScript null reaches C++ as a variant holding nullptr, not as an invalid one. Both
        // must read as none, so clearing signals once and writing an invalid variant afterwards
        // adds nothing to the count of 2.
        ui.setPlaylistPicker(QVariant::fromValue(nullptr));
        QVERIFY(ui.playlistPicker().isNull());
        QCOMPARE(picker.count(), 2);
        ui.setPlaylistPicker(QVariant());
        QCOMPARE(picker.count(), 2);

        QSignalSpy details(&ui, &UIState::detailsSongChanged);
        // The map is compared by its contents, so handing in the same song again is no change.
        const QVariantMap song{{QStringLiteral("id"), 5}, {QStringLiteral("nm"), QStringLiteral("x")}};
        ui.setDetailsSong(song);
        ui.setDetailsSong(song);
        QCOMPARE(details.count(), 1);
    }

    // Every name the screens use has a glyph, the glyph is the font's glyph of that name, and
    // the font draws it.
    void iconTable() {
        const auto used = iconNamesUsedInScreens();
        // Guards the scan itself: with a wrong folder or pattern the map would be empty, and the
        // loop below would pass without having checked a single name.
        QVERIFY2(used.contains(QStringLiteral("house.fill")), "the scan found the tab icons");
        for (auto it = used.cbegin(); it != used.cend(); ++it)
            QVERIFY2(icons::find(it.key()), qPrintable(QStringLiteral("no icon \"%1\" (%2)").arg(it.key(), it.value())));
        // An unknown name gives an empty text, so it can be told from a real glyph.
        QVERIFY(icons::glyph(QStringLiteral("no.such.symbol")).isEmpty());

        QFile css(fontCss);
        QVERIFY(css.open(QIODevice::ReadOnly));
        const QString sheet = QString::fromUtf8(css.readAll());
        QRawFont font(fontFile, 24);
        QVERIFY(font.isValid());
        for (const IconGlyph &entry : icons::table()) {
            // The rule is searched for as exact text, line break and four spaces included, with
            // the codepoint in lower-case hexadecimal: 0xe88a is looked for as \e88a. Name and
            // codepoint sit in one string, so a valid codepoint under the wrong name fails as
            // well.
            const QString rule = QStringLiteral(".material-icons.%1:before {\n    content: \"\\%2\"; }")
                                     .arg(QLatin1String(entry.material))
                                     .arg(uint(entry.codepoint), 0, 16);
            QVERIFY2(sheet.contains(rule), entry.symbol);
            QVERIFY2(font.supportsCharacter(entry.codepoint), entry.symbol);
            // An icon-only control is read out by it, so none may be silent.
            QVERIFY2(qstrlen(entry.spoken) > 0, entry.symbol);
        }
    }

    // The output and error columns hold a fragment to look for, and an empty one means that the
    // stream must stay empty. Help and version stop the program with exit code 0; a command line
    // that cannot be used stops it with 2.
    void launchOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("run");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing") << QStringList{} << true << 0 << "" << "";
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << false << 0 << "Usage: aurelin [options]" << "";
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << false << 0 << "aurelin 1.0\n" << "";
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--fast")} << false << 2 << ""
                                        << "Unknown option 'fast'";
        QTest::newRow("stray argument") << QStringList{QStringLiteral("x")} << false << 2 << "" << "unexpected argument";
        QTest::newRow("missing value") << QStringList{QStringLiteral("--profile")} << false << 2 << ""
                                       << "Missing value after '--profile'";
        QTest::newRow("no such folder") << QStringList{QStringLiteral("--profile"), QStringLiteral("/no/such")}
                                        << false << 2 << "" << "cannot read /no/such/profile.json";
        QTest::newRow("an action") << QStringList{QStringLiteral("--action"), QStringLiteral("next")} << true
                                   << 0 << "" << "";
        QTest::newRow("unknown action")
            << QStringList{QStringLiteral("--action"), QStringLiteral("shuffle")} << false << 2 << ""
            << "unknown action \"shuffle\"; one of: play-pause, next, previous";
    }
    void launchOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, run);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, error);
        // The parser expects the program's own name first, as in an application's argument list,
        // so it is put before each row's arguments.
        const LaunchOptions options = parseLaunchOptions(QStringList{QStringLiteral("aurelin")} + arguments,
                                                         QStringLiteral("1.0"));
        QCOMPARE(options.run, run);
        QCOMPARE(options.exitCode, exitCode);
        QVERIFY2(output.isEmpty() ? options.output.isEmpty() : options.output.contains(output), qPrintable(options.output));
        QVERIFY2(error.isEmpty() ? options.error.isEmpty() : options.error.contains(error), qPrintable(options.error));
        // No row names a usable profile folder, so none may be handed back, not even by the row
        // whose folder failed to load.
        QVERIFY(!options.profile);
        // The action is reported only when the program is to run: "next" comes back as given,
        // while "shuffle" is refused and leaves it empty. The value is the last argument in both
        // rows.
        const bool asked = run && arguments.contains(QStringLiteral("--action"));
        QCOMPARE(options.action, asked ? arguments.last() : QString());
    }

    // The first frame is the splash alone, drawn before the shell's many items exist; the shell is
    // made under it right after, takes the keyboard, and its own splash takes over.
    void theFirstFrameIsTheSplashAlone() {
        // The shell gets its objects before anything of it runs: no warning of a missing one.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        AppStore &store = freshStore();
        fakes::FakeAudioPlayer audio;
        Player player(audio, nullptr, Clock::system());
        UIState ui;
        // Declared after everything the QML uses, so it is destroyed first and no binding is left
        // to read a player, state or store that has gone.
        QQmlApplicationEngine engine;
        QQuickWindow *window = loadShellWindow(engine, store, player, ui);
        QVERIFY(window);
        // With a threaded render loop the signal comes from the render thread, hence the atomic
        // and the direct connection. A queued one would set the flag only when this thread next
        // handled events, possibly after the shell was ready.
        std::atomic<bool> swapped{false};
        connect(
            window, &QQuickWindow::frameSwapped, window, [&swapped] { swapped = true; },
            Qt::DirectConnection);
        // Checked before the event loop has turned again: the window already has its first splash,
        // and nothing of the shell's content.
        QVERIFY(!shellReady(*window));
        QVERIFY(window->findChild<QQuickItem *>(QStringLiteral("startSplash")));
        QVERIFY(!window->findChild<QQuickItem *>(QStringLiteral("homeStack")));

        QElapsedTimer waited;
        waited.start();
        // Events are handled in steps of 5 ms, and the frame flag is read as soon as the shell is
        // first seen ready. Running out the 5 seconds only ends the loop; the check after it
        // reports the failure.
        while (!shellReady(*window) && waited.elapsed() < 5000) {
            QTest::qWait(5);
            if (shellReady(*window)) QVERIFY2(swapped, "the shell was made before the first frame was out");
        }
        QVERIFY(shellReady(*window));
        QVERIFY(window->findChild<QQuickItem *>(QStringLiteral("homeStack")));
        auto *startSplash = window->findChild<QQuickItem *>(QStringLiteral("startSplash"));
        QVERIFY(startSplash);
        // The startSplash item itself stays in the window; what it shows, held in its item
        // property, is let go. That may take another turn of the event loop, so it is waited for.
        QTRY_VERIFY(!startSplash->property("item").value<QQuickItem *>());
        auto *splash = window->findChild<QQuickItem *>(QStringLiteral("splash"));
        QVERIFY(splash);
        QVERIFY(splash->isVisible()); // the catalog is still empty
        // Focus may arrive only after the window has been activated, so it is waited for before
        // asking who has it.
        QTRY_VERIFY(window->activeFocusItem());
        auto *shell = window->findChild<QQuickItem *>(QStringLiteral("shellSlot"));
        QVERIFY(shell);
        // It is not enough that something has the focus: it must lie within the shell, or key
        // presses would miss it.
        QVERIFY(shell->isAncestorOf(window->activeFocusItem()));
    }

    // Another profile folder is checked like the built-in one: a broken field is named.
    void launchWithProfileFolder() {
        QTemporaryDir dir;
        const QString demo = QStringLiteral(AURELIN_SOURCE_DIR "/profiles/demo");
        // Copying a file does not create its folder, so the covers folder has to exist first.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("covers"))));
        for (const QString &name : QDir(demo + QStringLiteral("/covers")).entryList(QDir::Files))
            QVERIFY(QFile::copy(demo + QStringLiteral("/covers/") + name, dir.filePath(QStringLiteral("covers/") + name)));
        QFile source(demo + QStringLiteral("/profile.json"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray json = source.readAll();
        const QString profileFile = dir.filePath(QStringLiteral("profile.json"));
        // The file is closed when the lambda returns, so the bytes are on disk before the parser
        // opens it. Truncating keeps no tail of the longer text when a shorter one is written over
        // it.
        auto writeProfile = [&](const QByteArray &bytes) {
            QFile out(profileFile);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
        };

        // The untouched copy has to be accepted first. Only then does the later refusal point at
        // the one field that was changed and not at something lost in copying.
        writeProfile(json);
        LaunchOptions good = parseLaunchOptions({QStringLiteral("aurelin"), QStringLiteral("--profile"), dir.path()},
                                                QStringLiteral("1.0"));
        QVERIFY2(good.run, qPrintable(good.error));
        QVERIFY(good.profile);
        QCOMPARE(good.profile->folder, dir.path());

        const QRegularExpression invite(QStringLiteral("\"communityInvite\"\\s*:\\s*\"[^\"]*\""));
        QString broken = QString::fromUtf8(json);
        // If the demo profile no longer had the field, the replacement would do nothing and the
        // profile would still load; this check names the real cause.
        QVERIFY(broken.contains(invite));
        // The text stays valid JSON with a string in the same place, so it is the check of the
        // field's value that has to refuse it, not the JSON parser.
        broken.replace(invite, QStringLiteral("\"communityInvite\": \"not a link\""));
        writeProfile(broken.toUtf8());
        const LaunchOptions bad = parseLaunchOptions(
            {QStringLiteral("aurelin"), QStringLiteral("--profile"), dir.path()}, QStringLiteral("1.0"));
        QVERIFY(!bad.run);
        QCOMPARE(bad.exitCode, 2);
        // The error must give the field's full path, with the "links" object it sits in, so that
        // someone editing a profile can find it.
        QVERIFY2(bad.error.contains(QStringLiteral("profile field \"links.communityInvite\"")), qPrintable(bad.error));
    }
};

// Makes the application object before any test runs; the window, the font and the waits on the
// event loop need it.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
