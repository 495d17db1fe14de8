// The demo vault: a local stand-in for the archive, serving a generated catalog, its audio
// and its covers on loopback. Prints one "listening on" line once ready.

#include "catalog/vaultprofile.h"
#include "httpserver.h"
#include "vault.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <cstdio>

namespace {

// Qt's own chatter (for example about a missing runtime folder) is no output of this tool.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message) {
    // Qt aborts the process after a fatal message, so this text is the only explanation left.
    if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[]) {
    // Installed before the application object so that messages from its construction are caught
    // too.
    qInstallMessageHandler(quiet);
    // Covers are drawn with QPainter; no display is ever needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable above has to be set
    // first.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("aurelin-demo-vault"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves a generated demo archive on 127.0.0.1."));
    parser.addHelpOption();
    // Has no default value: the check below insists that it was given.
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on; 0 picks a free one."),
                                        QStringLiteral("N"));
    const QCommandLineOption tracksOption(QStringLiteral("tracks"),
                                          QStringLiteral("Number of tracks (default 150)."),
                                          QStringLiteral("N"), QStringLiteral("150"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Seed of the generated content (default 1)."),
                                        QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption latencyOption(
        QStringLiteral("latency"),
        QStringLiteral("Milliseconds each answer of the table waits before it goes out (default 0)."),
        QStringLiteral("MS"), QStringLiteral("0"));
    parser.addOptions({portOption, tracksOption, seedOption, latencyOption});
    parser.process(app);

    bool okPort = false, okTracks = false, okSeed = false, okLatency = false;
    // Negative text already fails as unsigned. 70000 parses, and only the range check below keeps
    // the later quint16 cast from cutting it to another port.
    const uint port = parser.value(portOption).toUInt(&okPort);
    const int tracks = parser.value(tracksOption).toInt(&okTracks);
    const quint64 seed = parser.value(seedOption).toULongLong(&okSeed);
    const int latency = parser.value(latencyOption).toInt(&okLatency);
    if (!parser.isSet(portOption) || !okPort || port > 65535 || !okTracks || tracks < 0 || tracks > 1000000 ||
        !okSeed || !okLatency || latency < 0 || latency > 60000) {
        std::fprintf(stderr, "usage: aurelin-demo-vault --port N [--tracks N] [--seed S] [--latency MS]\n");
        // Wrong usage exits with 2, a port that cannot be opened with 1.
        return 2;
    }

    DemoVault vault(VaultProfile::compiled(), tracks, seed);
    vault.setLatency(latency);
    // The handler holds a reference to the vault, which is declared first and so outlives the
    // server.
    HttpServer server([&vault](const HttpRequest &request) { return vault.handle(request); });
    QString error;
    if (!server.listen(QHostAddress::LocalHost, quint16(port), &error)) {
        std::fprintf(stderr, "cannot listen on port %u: %s\n", port, qPrintable(error));
        return 1;
    }
    // Asks the server, not the option: with port 0 the real number exists only after listen.
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());
    // Requests are handled only once the event loop runs, so none can arrive before the address is
    // set.
    vault.setBaseUrl(base);
    std::printf("listening on %s\n", qPrintable(base));
    // Output to a pipe is buffered in blocks; without the flush a waiting parent process would not
    // see the line.
    std::fflush(stdout);
    return app.exec();
}
