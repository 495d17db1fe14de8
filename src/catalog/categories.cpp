/*
 * Holds the fixed tables that sort and label songs, each a function-local static handed out by
 * const reference. The language runs such an initialiser once even when several threads arrive
 * together, and nothing here writes to a table afterwards. The browse list is filtered from the
 * full category list and the key lookup scans that same list, so both follow its rows and their
 * order.
 */
#include "catalog/categories.h"

const QList<Cat> &allCats() {
    // "misc" has to stay the last row: catFor returns the last one for a key it does not find.
    static const QList<Cat> cats = {
        {QStringLiteral("all"), QStringLiteral("all music"), QStringLiteral("opticaldisc"),
         QStringLiteral("every track but instrumental and vocal-only versions")},
        {QStringLiteral("unreleased"), QStringLiteral("unreleased"), QStringLiteral("lock"),
         QStringLiteral("unheard snippets, demos and full tracks")},
        {QStringLiteral("released"), QStringLiteral("released"), QStringLiteral("record.circle"),
         QStringLiteral("official releases, singles and features")},
        {QStringLiteral("sessions"), QStringLiteral("studio sessions"), QStringLiteral("mic"),
         QStringLiteral("raw studio takes and session recordings")},
        {QStringLiteral("stems"), QStringLiteral("stems"), QStringLiteral("square.3.layers.3d"),
         QStringLiteral("isolated vocals, instrumentals and multitracks")},
        {QStringLiteral("remasters"), QStringLiteral("remasters"), QStringLiteral("sparkles"),
         QStringLiteral("cleaned, remastered and restored audio")},
        {QStringLiteral("misc"), QStringLiteral("miscellaneous"), QStringLiteral("square.grid.2x2"),
         QStringLiteral("masters, instrumentals, freestyles and more")},
    };
    return cats;
}

const QList<Cat> &browseCats() {
    static const QList<Cat> cats = [] {
        QList<Cat> out;
        // Rows are copied in order, so five of the seven remain and a category added to allCats
        // shows up here unless it is excluded by key.
        for (const Cat &cat : allCats())
            if (cat.key != QLatin1String("stems") && cat.key != QLatin1String("remasters")) out.append(cat);
        return out;
    }();
    return cats;
}

// The match is exact, case included: "Released" finds no row and ends at "misc". The reference
// points into the static list, so it stays valid after the call.
const Cat &catFor(const QString &key) {
    const QList<Cat> &cats = allCats();
    for (const Cat &cat : cats)
        if (cat.key == key) return cat;
    return cats.last();
}

const QHash<QString, QString> &sourceCategoryMap() {
    // The values are keys of allCats rows. Only "recording_session" and "miscellaneous" change
    // their name on the way.
    static const QHash<QString, QString> map = {
        {QStringLiteral("unreleased"), QStringLiteral("unreleased")},
        {QStringLiteral("released"), QStringLiteral("released")},
        {QStringLiteral("recording_session"), QStringLiteral("sessions")},
        {QStringLiteral("remasters"), QStringLiteral("remasters")},
        {QStringLiteral("miscellaneous"), QStringLiteral("misc")},
    };
    return map;
}

const QHash<QString, QString> &subcategoryLabels() {
    static const QHash<QString, QString> map = {
        {QStringLiteral("masters"), QStringLiteral("master")},
        {QStringLiteral("instrumental"), QStringLiteral("instrumental")},
        {QStringLiteral("stem"), QStringLiteral("stem edit")},
        {QStringLiteral("raw"), QStringLiteral("raw")},
        {QStringLiteral("session_edit"), QStringLiteral("session edit")},
        {QStringLiteral("freestyles"), QStringLiteral("freestyle")},
        {QStringLiteral("acapellas"), QStringLiteral("acapella")},
    };
    return map;
}

const QSet<QString> &instrumentalSubs() {
    // Both the plural and the singular of "acapella" count here, while subcategoryLabels knows the
    // plural only.
    static const QSet<QString> subs = {QStringLiteral("instrumental"), QStringLiteral("raw"),
                                       QStringLiteral("acapellas"), QStringLiteral("acapella")};
    return subs;
}

const QRegularExpression &instrumentalPattern() {
    static const QRegularExpression pattern = [] {
        // The marker must fill its brackets: "Song (Instrumental)" and "Song [raw vocal]" match,
        // "Song (instrumental mix)" and a bare "Song instrumental" do not.
        QRegularExpression re(
            QStringLiteral("[\\[({](?:instrumental|acapella|a cappella|raw vocals?|vocals? only)[\\])}]"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        re.optimize(); // compile now, so concurrent readers never race on the lazy compile
        return re;
    }();
    return pattern;
}
