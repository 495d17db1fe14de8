#pragma once

// A small vault profile the catalog tests install, so their expectations do not depend on
// the deployment compiled into the build.

#include "catalog/vaultprofile.h"

inline void installTestProfile() {
    VaultProfile p = VaultProfile::compiled();
    p.defaultArtist = QStringLiteral("Test Artist");
    p.blockedWord = QStringLiteral("zorbex");
    p.eraAliases = {
        {QStringLiteral("alpha beta"), QStringLiteral("Alpha Beta")},
        {QStringLiteral("ab"), QStringLiteral("Alpha Beta")},
        {QStringLiteral("alpha beta (deluxe)"), QStringLiteral("Alpha Beta")},
        {QStringLiteral("gamma"), QStringLiteral("Gamma Rays")},
    };
    p.eraOrder = {QStringLiteral("Alpha Beta"), QStringLiteral("Gamma Rays"), QStringLiteral("Delta")};
    p.eraYears = {{QStringLiteral("Alpha Beta"), QStringLiteral("2011")}};
    p.eraSlugs = {
        {QStringLiteral("Alpha Beta"), QStringLiteral("alpha-beta")},
        {QStringLiteral("Gamma Rays"), QStringLiteral("gamma-rays")},
    };
    // Table order matters: "delta" names an era without a cover and must be passed over.
    p.eraCoverAliases = {
        {QStringLiteral("delta"), QStringLiteral("Delta")},
        {QStringLiteral("gamma ray"), QStringLiteral("Gamma Rays")},
        {QStringLiteral("gr"), QStringLiteral("Gamma Rays")},
        {QStringLiteral("alpha"), QStringLiteral("Alpha Beta")},
        {QStringLiteral("ab"), QStringLiteral("Alpha Beta")},
    };
    p.eraCoverURLs = {};
    VaultProfile::setActive(p);
}
