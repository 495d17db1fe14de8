// The command line and the profile folder it names with --profile: any arguments, any
// profile.json. A profile taken must be one the player can run on; a command line refused
// must say why and leave nothing behind for the start to act on.

#include "app/launchoptions.h"
#include "catalog/vaultapi.h"
#include "fuzzsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace readersfuzz {
namespace {

QString fail(const char *what) {
    return QString::fromLatin1(what);
}

bool absoluteUrl(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

bool filled(const QString &text) {
    return !text.trimmed().isEmpty();
}

QString checkProfile(const VaultProfile &p) {
    if (!p.restBase.endsWith(QLatin1String("/rest/v1/songs?")) || !p.mediaBase.endsWith(u'/') ||
        !p.imageProxyBase.endsWith(QLatin1String("/_next/image?url=")))
        return fail("an archive address without its required ending");
    for (const QString *url : {&p.restBase, &p.mediaBase, &p.imageProxyBase, &p.links.site, &p.links.communityInvite,
                               &p.links.discordDeveloperPortal, &p.links.lastfmApiAccount})
        if (!absoluteUrl(*url)) return fail("an address that is not absolute");
    if (p.lastfm.apiRoot.isEmpty() != p.lastfm.approvalPage.isEmpty() ||
        (!p.lastfm.apiRoot.isEmpty() && (!absoluteUrl(p.lastfm.apiRoot) || !absoluteUrl(p.lastfm.approvalPage))))
        return fail("half a last.fm host, or one that is not absolute");
    if (!filled(p.archiveKey) || !filled(p.defaultArtist) || !filled(p.blockedWord))
        return fail("an empty text taken");
    if (p.blockedWord != p.blockedWord.toLower()) return fail("blocked word not lower case");
    if (p.discordAppId.size() < 17 || p.discordAppId.size() > 20) return fail("application id of the wrong length");
    for (QChar c : p.discordAppId)
        if (!c.isDigit()) return fail("application id not digits");
    for (auto it = p.eraAliases.cbegin(); it != p.eraAliases.cend(); ++it)
        if (it.key().isEmpty() || it.key() != it.key().toLower() || it.value().isEmpty())
            return fail("era alias empty or not lower case");
    for (const QString &era : p.eraOrder)
        if (era.isEmpty()) return fail("empty era in the order");
    // Every cover named is a file inside the profile's covers folder.
    const QString covers = QDir(p.folder).filePath(QStringLiteral("covers"));
    for (const QString &slug : p.eraSlugs) {
        const QString path = p.eraCoverPath(slug);
        const QFileInfo file(path);
        if (path.isEmpty() || !file.exists() || QDir::cleanPath(file.absolutePath()) != QDir::cleanPath(covers))
            return fail("an era cover outside the covers folder or missing");
    }
    if (p.lyricsBundleFolder() != p.folder + QStringLiteral("/Lyrics")) return fail("lyrics folder elsewhere");
    // The clients build their addresses from it.
    const auto endpoints = VaultAPI::Endpoints::fromProfile(p);
    if (!absoluteUrl(endpoints.restBase + QStringLiteral("select=id")) || endpoints.archiveKey != p.archiveKey)
        return fail("the archive's endpoints differ from the profile");
    return {};
}

} // namespace

QString launchProfile(QByteArrayView data) {
    // "arguments, one a line" 0x1e "profile.json"; "@" in an argument stands for the profile
    // folder, and nothing before 0x1e means no arguments. Without the separator the whole input
    // is the profile, named by --profile alone.
    const QString folder = scratch(QStringLiteral("profile"));
    const QByteArray bytes = data.toByteArray();
    const qsizetype cut = bytes.indexOf('\x1e');
    const QByteArray profileJson = cut < 0 ? bytes : bytes.mid(cut + 1);
    QStringList arguments{QStringLiteral("aurelin")};
    if (cut < 0) {
        arguments << QStringLiteral("--profile") << folder;
    } else if (cut > 0) {
        // An argument is a C string: it ends at its first NUL, as the system hands it over.
        for (const QByteArray &line : bytes.left(cut).split('\n'))
            arguments.append(QString::fromUtf8(line.left(line.indexOf('\0') < 0 ? line.size() : line.indexOf('\0')))
                                 .replace(QLatin1Char('@'), folder));
    }
    if (!writeFile(folder + QStringLiteral("/profile.json"), profileJson)) return fail("scratch write failed");
    QDir(folder).mkpath(QStringLiteral("covers"));
    for (const char *cover : {"covers/one.jpg", "covers/two.jpg", "elsewhere.jpg"})
        if (!writeFile(folder + QLatin1Char('/') + QLatin1String(cover), "\xff\xd8\xff")) return fail("scratch write failed");

    const LaunchOptions options = parseLaunchOptions(arguments, QStringLiteral("1.2.3"));

    if (options.run) {
        if (options.exitCode != 0 || !options.error.isEmpty() || !options.output.isEmpty())
            return fail("a start that also reports");
        if (!options.action.isEmpty() && !launchActions().contains(options.action)) return fail("unknown action taken");
        if (options.profile) {
            reached(true);
            if (options.profile->folder.isEmpty() || !QDir::isAbsolutePath(options.profile->folder))
                return fail("profile folder not an absolute path");
            if (QString broken = checkProfile(*options.profile); !broken.isEmpty()) return broken;
            // Read again from where it says it was read, it is the same profile.
            QString why;
            const auto again = VaultProfile::load(options.profile->folder, &why);
            if (!again || again->restBase != options.profile->restBase ||
                again->eraSlugs != options.profile->eraSlugs || again->eraOrder != options.profile->eraOrder)
                return fail("the profile reads differently from its own folder");
        }
        return {};
    }

    // Not started: help or version on standard output, or a refusal on standard error.
    if (options.profile || !options.action.isEmpty()) return fail("a refused command line left options behind");
    if (options.exitCode == 0) {
        if (options.output.isEmpty() || !options.error.isEmpty()) return fail("help or version without its text");
        return {};
    }
    if (options.exitCode != 2 || !options.output.isEmpty()) return fail("a refusal with another exit code or output");
    if (!options.error.startsWith(QLatin1String("aurelin: ")) || !options.error.endsWith(u'\n') ||
        options.error.size() <= 10)
        return fail("a refusal that does not say why");
    const QString prefix = QStringLiteral("aurelin: vault profile ");
    if (options.error.startsWith(prefix)) {
        reached(false);
        // The message names the folder it tried, as an absolute path, and the reason after it.
        const QString rest = options.error.mid(prefix.size());
        if (!rest.startsWith(u'/')) return fail("a refused profile named without its folder");
        if (!rest.contains(QLatin1String(": ")) || rest.endsWith(QLatin1String(": \n")))
            return fail("a refused profile without its reason");
    }
    return {};
}

} // namespace readersfuzz
