#pragma once

// Songs carrying the fields the browsing screens read (category, era, plays, lyrics,
// producers, upload date), a vault profile whose era table the tests know, and the player rig
// of the playback tests to hold them.

#include "catalog/texts.h"
#include "catalog/vaultprofile.h"
#include "playback/playerfixture.h"

namespace browsefixture {

// Era texts fold into canonical eras the way the archive's spellings do: "AB", "alpha beta"
// and the deluxe tag all mean "Alpha Beta"; "lost tapes" is an older name of "Vault Era".
inline void installProfile() {
    VaultProfile p = VaultProfile::compiled();
    p.blockedWord = QStringLiteral("zorbex");
    p.eraAliases = {
        {QStringLiteral("alpha beta"), QStringLiteral("Alpha Beta")},
        {QStringLiteral("ab"), QStringLiteral("Alpha Beta")},
        {QStringLiteral("alpha beta (deluxe)"), QStringLiteral("Alpha Beta")},
        {QStringLiteral("gamma"), QStringLiteral("Gamma Rays")},
        {QStringLiteral("lost tapes"), QStringLiteral("Vault Era")},
    };
    p.eraOrder = {QStringLiteral("Alpha Beta"), QStringLiteral("Gamma Rays"), QStringLiteral("Delta")};
    p.eraYears = {{QStringLiteral("Alpha Beta"), QStringLiteral("2011")}};
    VaultProfile::setActive(p);
}

// A song built field by field; it becomes a Song with its display name, search text and
// canonical era worked out as the catalog reader does.
struct Tune {
    Song s;
    explicit Tune(qint64 id, const QString &title = {}) : s(fixture::song(id)) {
        if (!title.isEmpty()) s.setTitle(title);
    }
    Tune &cat(const QString &cat) {
        s.setCat(cat);
        return *this;
    }
    Tune &era(const QString &era) {
        s.setEra(era);
        return *this;
    }
    Tune &plays(qint64 plays) {
        s.setPlays(plays);
        return *this;
    }
    Tune &lyrics(bool timed = false) {
        s.setLyr(true);
        s.setWt(timed);
        return *this;
    }
    Tune &prod(const QString &prod) {
        s.setProd(prod);
        return *this;
    }
    Tune &created(const QString &created) {
        s.setCreated(created);
        return *this;
    }
    Tune &dur(qint64 seconds) {
        s.setDur(seconds);
        return *this;
    }
    Tune &path(const QString &path) {
        s.setPath(path);
        return *this;
    }
    operator Song() const { // NOLINT(google-explicit-constructor): lists of tunes read as catalogs
        Song out = s;
        out.setNm(displayName(out.title()));
        out.setQ(searchKey(out.title()));
        out.setEraKey(eraKeyFor(presentText(out.era())).value_or(QString()));
        return out;
    }
};

inline QList<qint64> idsOf(const QList<Song> &songs) {
    QList<qint64> ids;
    for (const Song &song : songs)
        ids.append(song.id());
    return ids;
}

inline QList<qint64> idsOf(const SongSlice &songs) {
    return idsOf(songs.toList());
}

// The whole list as a slice, in its own order.
inline SongSlice sliceOf(const QList<Song> &songs, QList<qsizetype> positions = {}) {
    if (positions.isEmpty())
        for (qsizetype i = 0; i < songs.size(); ++i)
            positions.append(i);
    return SongSlice(songs, std::move(positions));
}

} // namespace browsefixture
