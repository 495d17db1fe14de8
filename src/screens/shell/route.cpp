/*
 * Gives each route kind its fixed lower-case name, and None an empty one.
 */
#include "screens/shell/route.h"

QString Route::name() const {
    switch (kind) {
    case Kind::Cat: return QStringLiteral("cat");
    case Kind::Playlist: return QStringLiteral("playlist");
    case Kind::Era: return QStringLiteral("era");
    case Kind::Recent: return QStringLiteral("recent");
    case Kind::Liked: return QStringLiteral("liked");
    case Kind::Downloads: return QStringLiteral("downloads");
    // There is no default label, so a compiler can warn when a new kind lacks a case.
    case Kind::None: break;
    }
    return {};
}
