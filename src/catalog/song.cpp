/*
 * Compares songs member by member through tuples of references, so a member added to Song takes
 * part only once it is tied here.
 */
#include "catalog/song.h"

#include <tuple>

namespace {

auto fields(const Song &s) {
    return std::tie(s.id, s.title, s.author, s.path, s.img, s.dur, s.len, s.cat, s.era, s.created, s.plays,
                    s.prod, s.eng, s.loc, s.rec, s.rel, s.prev, s.leaked, s.leakType, s.up, s.src, s.alt,
                    s.disp, s.sub, s.lyr, s.wt, s.est, s.nm, s.q, s.eraKey);
}

} // namespace

bool Song::sameFields(const Song &other) const {
    return fields(*this) == fields(other);
}
