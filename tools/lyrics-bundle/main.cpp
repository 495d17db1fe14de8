// Builds the lyrics bundle a profile ships in its "Lyrics" folder: runs the application's own
// lyrics refresh against an archive, keeps the first tracks by id and writes them with an
// index of their own. The demo profile's bundle comes from the demo vault's default content:
//
//   aurelin-demo-vault --port 47810 &
//   aurelin-lyrics-bundle --out profiles/demo/Lyrics --limit 24

#include "catalog/vaultapi.h"
#include "catalog/vaultprofile.h"
#include "lyrics/lyricsstore.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/net/qthttpclient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoro/QCoroTask>

namespace {

// Returns the exit code so that main can report and leave in one statement.
int fail(const QString &message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const VaultProfile &profile = VaultProfile::compiled();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a shipped lyrics bundle from an archive."));
    parser.addHelpOption();
    const QCommandLineOption restOption(QStringLiteral("rest"),
                                        QStringLiteral("The archive's table address."), QStringLiteral("URL"),
                                        profile.restBase);
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("The bundle folder to write."),
                                       QStringLiteral("FOLDER"));
    const QCommandLineOption limitOption(QStringLiteral("limit"),
                                         QStringLiteral("Tracks to keep (default 24)."), QStringLiteral("N"),
                                         QStringLiteral("24"));
    parser.addOptions({restOption, outOption, limitOption});
    // Prints the help or an option error and exits by itself, so the code below sees only options
    // that parsed.
    parser.process(app);
    bool limitOk = false;
    const qsizetype limit = parser.value(limitOption).toLongLong(&limitOk);
    // A limit of 0 is accepted and produces an index with no tracks.
    if (!parser.isSet(outOption) || !limitOk || limit < 0)
        return fail(QStringLiteral("usage: aurelin-lyrics-bundle --out FOLDER [--rest URL] [--limit N]"));
    const QString out = parser.value(outOption);

    // The refresh writes into this temporary folder, which is deleted when main returns, on the
    // failure paths as well.
    QTemporaryDir scratch;
    if (!scratch.isValid()) return fail(QStringLiteral("no scratch folder"));
    net::QtHttpClient http;
    VaultAPI::Endpoints endpoints = VaultAPI::Endpoints::fromProfile(profile);
    endpoints.restBase = parser.value(restOption);
    VaultAPI api(http, endpoints);
    const LyricsStore::Folders folders{scratch.filePath(QStringLiteral("lyrics")), QString()};
    // waitFor runs an event loop until the coroutine finishes, which needs the application object
    // created above.
    const auto result = QCoro::waitFor(LyricsStore::sync(api, folders, {}, Clock::system()));
    if (!result.ok()) return fail(QStringLiteral("refresh failed: ") + *result.error);

    const auto indexBytes = files::read(QDir(folders.user).filePath(QStringLiteral("index.json")));
    // The simdjson values taken from here on are views into this parsed document, so it must stay
    // alive until the last entry has been written.
    const auto index = indexBytes ? json::parse(*indexBytes) : std::nullopt;
    json::Object root;
    if (!index || index->root.get(root) != simdjson::SUCCESS) return fail(QStringLiteral("no index written"));
    const auto synced = json::int64Field(root, "synced");
    const auto songs = json::objectField(root, "songs");
    if (!synced || !songs) return fail(QStringLiteral("index without synced or songs"));

    std::vector<std::pair<qint64, json::Element>> kept;
    // Keys are track ids stored as text; they become numbers so that the sort puts 9 before 10,
    // where text order would reverse them.
    for (const auto member : *songs)
        kept.emplace_back(json::toQString(member.key).toLongLong(), member.value);
    std::sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // Cutting after the sort is what keeps the lowest ids. With 100 songs and a limit of 24, the
    // 24 smallest remain; with fewer songs than the limit, all stay.
    if (qsizetype(kept.size()) > limit) kept.resize(size_t(limit));

    // The bundle is replaced as a whole, so tracks left out do not linger.
    QDir outDir(out);
    if (!outDir.exists() && !QDir().mkpath(out)) return fail(QStringLiteral("cannot create ") + out);
    // Deletion starts only once the refresh has succeeded and its index has been read, so an
    // earlier failure leaves the old bundle untouched. Subfolders and files with other extensions
    // are kept.
    for (const QString &name : outDir.entryList({QStringLiteral("*.json")}, QDir::Files))
        outDir.remove(name);

    json::Writer writer;
    writer.startObject().key(std::string_view("synced")).int64(*synced);
    // The count is that of the kept tracks, while the synced value is carried over from the full
    // refresh.
    writer.key(std::string_view("count")).int64(qint64(kept.size()));
    writer.key(std::string_view("songs")).startObject();
    for (const auto &[id, entry] : kept) {
        const QString name = QString::number(id) + QStringLiteral(".json");
        const auto track = files::read(QDir(folders.user).filePath(name));
        // A track listed in the index but lacking its file stops the run, so the bundle never gets
        // an index entry without a file behind it.
        if (!track || !files::writeAtomically(outDir.filePath(name), *track))
            return fail(QStringLiteral("cannot copy ") + name);
        // The entry is copied unchanged from the refreshed index under the same id.
        writer.key(QString::number(id)).element(entry);
    }
    writer.endObject().endObject();
    // The index goes last, after every track file it names. If a copy fails midway, the folder
    // holds some tracks but no index, since the old one was deleted above.
    if (!files::writeAtomically(outDir.filePath(QStringLiteral("index.json")), writer.bytes()))
        return fail(QStringLiteral("cannot write the index"));
    std::printf("%lld tracks written to %s\n", static_cast<long long>(kept.size()), qPrintable(out));
    return 0;
}
