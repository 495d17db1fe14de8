#include "library/sort.h"

#include <QCollator>
#include <algorithm>

namespace {

const QString &createdText(const Song &song) {
    static const QString none;
    return song.created ? *song.created : none;
}

} // namespace

const QList<Sort> &Sort::allCases() {
    static const QList<Sort> cases{Default, Newest, Oldest, Az, Plays, Longest, Shortest};
    return cases;
}

QString Sort::rawValue() const {
    switch (m_value) {
    case Default:
        return QStringLiteral("default");
    case Newest:
        return QStringLiteral("newest");
    case Oldest:
        return QStringLiteral("oldest");
    case Az:
        return QStringLiteral("az");
    case Plays:
        return QStringLiteral("plays");
    case Longest:
        return QStringLiteral("longest");
    case Shortest:
        return QStringLiteral("shortest");
    }
    return QStringLiteral("default");
}

std::optional<Sort> Sort::fromRaw(QStringView raw) {
    for (Sort sort : allCases())
        if (raw == sort.rawValue()) return sort;
    return std::nullopt;
}

QList<Song> Sort::apply(QList<Song> songs) const {
    const auto by = [&songs](auto less) { std::stable_sort(songs.begin(), songs.end(), less); };
    switch (m_value) {
    case Default:
        break;
    case Newest:
        by([](const Song &a, const Song &b) { return createdText(b) < createdText(a); });
        break;
    case Oldest:
        by([](const Song &a, const Song &b) { return createdText(a) < createdText(b); });
        break;
    case Az: {
        QCollator collator; // the user's locale
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Compared directly: the C locale's collation keys would not ignore case.
        by([&collator](const Song &a, const Song &b) { return collator.compare(a.nm, b.nm) < 0; });
        break;
    }
    case Plays:
        by([](const Song &a, const Song &b) { return a.plays > b.plays; });
        break;
    case Longest:
        by([](const Song &a, const Song &b) { return a.dur > b.dur; });
        break;
    case Shortest:
        by([](const Song &a, const Song &b) { return a.dur < b.dur; });
        break;
    }
    return songs;
}
