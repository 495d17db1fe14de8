#pragma once

// The command line: another vault profile folder instead of the compiled-in one, so an
// installed player can be pointed at another archive; an action for the running player; help
// and version as usual.

#include "catalog/vaultprofile.h"

#include <QString>
#include <QStringList>
#include <optional>

struct LaunchOptions {
    // Set when the player should run (no help, version or error asked for an exit).
    bool run = false;
    int exitCode = 0;
    QString output; // for standard output
    QString error;  // for standard error
    // The profile named by --profile, checked like the build checks the compiled one.
    std::optional<VaultProfile> profile;
    // --action: what the desktop entry's actions ask of the running player; empty otherwise.
    QString action;
};

// The names --action takes, as the desktop entry's actions use them.
const QStringList &launchActions();

// arguments as QCoreApplication::arguments() gives them, the program's name first.
LaunchOptions parseLaunchOptions(const QStringList &arguments, const QString &version);
