#include "app/launchoptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

const QStringList &launchActions() {
    static const QStringList names{QStringLiteral("play-pause"), QStringLiteral("next"),
                                   QStringLiteral("previous")};
    return names;
}

LaunchOptions parseLaunchOptions(const QStringList &arguments, const QString &version) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Aurelin, a player for one artist's online archive."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Show the version and exit."));
    const QCommandLineOption profile(
        QStringLiteral("profile"),
        QStringLiteral("Use the vault profile in <folder> (its profile.json, covers/ and Lyrics/) "
                       "instead of the one built in."),
        QStringLiteral("folder"));
    const QCommandLineOption action(
        QStringLiteral("action"),
        QStringLiteral("Ask the running player (or this one, when none runs) to <name>: play-pause, next or "
                       "previous."),
        QStringLiteral("name"));
    parser.addOption(help);
    parser.addOption(versionOption);
    parser.addOption(profile);
    parser.addOption(action);

    LaunchOptions options;
    if (!parser.parse(arguments)) {
        options.exitCode = 2;
        options.error = QStringLiteral("aurelin: ") + parser.errorText() +
                        QStringLiteral("\nTry 'aurelin --help' for more information.\n");
        return options;
    }
    if (parser.isSet(help)) {
        // Read before the application object exists, so the parser cannot know the program's
        // name: the usage line is written here.
        const QString text = parser.helpText();
        options.output = QStringLiteral("Usage: aurelin [options]") + text.mid(text.indexOf(QLatin1Char('\n')));
        return options;
    }
    if (parser.isSet(versionOption)) {
        options.output = QStringLiteral("aurelin ") + version + QLatin1Char('\n');
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        options.exitCode = 2;
        options.error = QStringLiteral("aurelin: unexpected argument \"") + parser.positionalArguments().first() +
                        QStringLiteral("\"\nTry 'aurelin --help' for more information.\n");
        return options;
    }
    QString name;
    if (parser.isSet(action)) {
        name = parser.value(action);
        if (!launchActions().contains(name)) {
            options.exitCode = 2;
            options.error = QStringLiteral("aurelin: unknown action \"") + name +
                            QStringLiteral("\"; one of: ") + launchActions().join(QStringLiteral(", ")) +
                            QLatin1Char('\n');
            return options;
        }
    }
    if (parser.isSet(profile)) {
        // An empty name is no folder: made absolute it would be nothing, and the profile would
        // be looked for at the root of the file system.
        if (parser.value(profile).isEmpty()) {
            options.exitCode = 2;
            options.error = QStringLiteral("aurelin: --profile needs a folder\nTry 'aurelin --help' for more information.\n");
            return options;
        }
        // A name starting with ':' would be taken for one of the program's own resources, not
        // the folder of that name here.
        const QString given = parser.value(profile);
        const QString folder = given.startsWith(QLatin1Char(':'))
                                   ? QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + given)
                                   : QFileInfo(given).absoluteFilePath();
        QString why;
        options.profile = VaultProfile::load(folder, &why);
        if (!options.profile) {
            options.exitCode = 2;
            options.error = QStringLiteral("aurelin: vault profile ") + folder + QStringLiteral(": ") + why +
                            QLatin1Char('\n');
            return options;
        }
    }
    // Only a command line taken whole hands on its action: a refused one must not act.
    options.action = name;
    options.run = true;
    return options;
}
