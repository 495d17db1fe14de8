#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// The data of one deployment: the archive's hosts and key, the artist, the era tables, the
// shipped covers and the outside links. Compiled into the build from a profile folder; every
// other part of the program asks this class.
class VaultProfile {
public:
    struct Links {
        QString site;                   // the archive web site's home page
        QString communityInvite;        // the player's community server on Discord
        QString discordDeveloperPortal; // where a Discord application is made
        QString lastfmApiAccount;       // where a Last.fm API account is made
    };

    QString restBase;       // ends in "/rest/v1/songs?"
    QString mediaBase;      // ends in "/"
    QString imageProxyBase; // ends in "/_next/image?url="
    QString archiveKey;
    QString defaultArtist;
    QString blockedWord; // lower case
    QString discordAppId;
    Links links;
    // Where the Last.fm client calls and sends the user to approve it: the profile's optional
    // "lastfm" object. Empty means Last.fm's own hosts.
    struct LastFM {
        QString apiRoot;
        QString approvalPage;
    } lastfm;

    QHash<QString, QString> eraAliases;                // lower-case text -> canonical era
    QStringList eraOrder;                              // canonical eras in display order
    QHash<QString, QString> eraYears;                  // canonical era -> year label
    QHash<QString, QString> eraSlugs;                  // canonical era -> cover slug
    QList<QPair<QString, QString>> eraCoverAliases;    // in table order: alias -> canonical era
    QHash<QString, QString> eraCoverURLs;              // canonical era -> cover on the media host

    // The folder the profile was read from (a resource path for the compiled one).
    QString folder;

    // Path of the shipped JPEG for a slug; empty when the slug is unknown.
    QString eraCoverPath(const QString &slug) const;
    // The shipped lyrics bundle, folder + "/Lyrics". It may not exist; readers treat an
    // absent folder as empty. Empty when the profile has no folder.
    QString lyricsBundleFolder() const;

    // Reads "profile.json" of a folder. On failure returns nothing and puts a message that
    // names the offending field into error.
    static std::optional<VaultProfile> load(const QString &folder, QString *error);

    // The profile compiled into this build ("qrc:/profile"), read once. A broken compiled
    // profile is a build fault: the process stops with a message naming the field.
    static const VaultProfile &compiled();

    // The profile the text functions and clients use: the compiled one unless a test or the
    // application installed another.
    static const VaultProfile &active();
    static void setActive(const VaultProfile &profile);
};
