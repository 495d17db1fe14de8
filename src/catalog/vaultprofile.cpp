/*
 * Reads a folder's profile.json into a VaultProfile, accepts it only if its fields pass their
 * checks, and hands the resulting profile to callers. load() parses the document and passes its
 * root to a Reader, whose checks and those of readPairs() and readMap() fill the profile field by
 * field. The first failure turns ok false, later stages are then skipped, and the message kept in
 * the Reader goes out through the error argument. compiled() runs load() once on the built-in
 * resource folder, while active() prefers a copy installed by setActive().
 */
#include "catalog/vaultprofile.h"

#include "platform/files.h"
#include "platform/json.h"

#include <QFileInfo>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Holds a reference, so the json object must outlive the Reader.
struct Reader {
    const json::Object &root;
    QString error;

    // Returns false so that a check can end with "return fail(...)". Only the first message is
    // kept, so a later failure cannot hide the field that went wrong first.
    bool fail(const QString &field, const QString &why)
    {
        if (error.isEmpty())
            error = QStringLiteral("profile field \"") + field + QStringLiteral("\": ") + why;
        return false;
    }

    // Writes out only after the checks have passed. Blank text is refused by looking at a trimmed
    // copy, but an accepted value is stored with its outer spaces intact.
    bool text(std::string_view key, QString &out, bool mustBeURL = false, const QString &suffix = {})
    {
        const QString name = json::toQString(key);
        const auto value = json::stringField(root, key);
        if (!value)
            return fail(name, QStringLiteral("missing or not text"));
        if (value->trimmed().isEmpty())
            return fail(name, QStringLiteral("empty"));
        if (mustBeURL) {
            const QUrl url(*value, QUrl::StrictMode);
            // A relative path such as "/songs" is valid to QUrl, so validity alone is not enough:
            // scheme and host must be present too.
            if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
                return fail(name, QStringLiteral("not an absolute url"));
        }
        if (!suffix.isEmpty() && !value->endsWith(suffix))
            return fail(name, QStringLiteral("must end with ") + suffix);
        out = *value;
        return true;
    }
};

// Reads an array of two-text arrays in document order and keeps duplicates. On failure out still
// holds the pairs before the bad one, which does no harm in load() because the whole profile is
// then dropped.
bool readPairs(Reader &r, const json::Object &eras, std::string_view key, QList<QPair<QString, QString>> &out)
{
    const QString name = QStringLiteral("eras.") + json::toQString(key);
    const auto array = json::arrayField(eras, key);
    if (!array)
        return r.fail(name, QStringLiteral("missing or not an array"));
    int index = 0;
    for (json::Element item : *array) {
        json::Array pair;
        std::string_view a, b;
        // The position counts from zero: a fault in the third alias is reported as
        // "eras.aliases[2]".
        const QString where = name + QLatin1Char('[') + QString::number(index++) + QLatin1Char(']');
        if (item.get(pair) != simdjson::SUCCESS || pair.size() != 2 || pair.at(0).get(a) != simdjson::SUCCESS ||
            pair.at(1).get(b) != simdjson::SUCCESS)
            return r.fail(where, QStringLiteral("must be a pair of texts"));
        if (a.empty() || b.empty())
            return r.fail(where, QStringLiteral("empty text"));
        out.append({json::toQString(a), json::toQString(b)});
    }
    return true;
}

// Goes through a temporary list, so out stays untouched when any pair is bad. If a key occurs
// twice, the later pair wins, because QHash::insert replaces the value.
bool readMap(Reader &r, const json::Object &eras, std::string_view key, QHash<QString, QString> &out)
{
    QList<QPair<QString, QString>> pairs;
    if (!readPairs(r, eras, key, pairs))
        return false;
    for (const auto &[k, v] : pairs)
        out.insert(k, v);
    return true;
}

// The slot is empty until setActive() fills it, and active() reads that emptiness as "use the
// compiled profile". Being local to the function, it is built on first use and does not depend on
// the order of static initialisation.
std::unique_ptr<VaultProfile> &activeSlot()
{
    static std::unique_ptr<VaultProfile> slot;
    return slot;
}

} // namespace

QString VaultProfile::eraCoverPath(const QString &slug) const
{
    // A slash would let the slug reach into another folder, so such a slug gets no path. The file
    // itself is not looked up here; load() does that for the slugs of the table.
    if (slug.isEmpty() || slug.contains(QLatin1Char('/')))
        return {};
    return folder + QStringLiteral("/covers/") + slug + QStringLiteral(".jpg");
}

QString VaultProfile::lyricsBundleFolder() const
{
    // Without this test an empty folder would give "/Lyrics", a path at the root of the file
    // system.
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/Lyrics");
}

std::optional<VaultProfile> VaultProfile::load(const QString &folder, QString *error)
{
    // error may be null. Returning nullopt lets each failure leave load() in a single statement.
    auto report = [error](const QString &message) {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const QString path = folder + QStringLiteral("/profile.json");
    const auto bytes = files::read(path);
    if (!bytes)
        return report(QStringLiteral("cannot read ") + path);
    QString parseError;
    // root, the Readers and the text views taken from them point into this document, so it has to
    // stay alive until load() returns.
    const auto doc = json::parse(*bytes, &parseError);
    json::Object root;
    if (!doc)
        return report(path + QStringLiteral(": ") + parseError);
    if (doc->root.get(root) != simdjson::SUCCESS)
        return report(path + QStringLiteral(": not a json object"));

    VaultProfile p;
    p.folder = folder;
    Reader r{root, {}};
    // The chain stops at the first bad field, so the message names the earliest one in this order.
    bool ok = r.text("restBase", p.restBase, true, QStringLiteral("/rest/v1/songs?")) &&
              r.text("mediaBase", p.mediaBase, true, QStringLiteral("/")) &&
              r.text("imageProxyBase", p.imageProxyBase, true, QStringLiteral("/_next/image?url=")) &&
              r.text("archiveKey", p.archiveKey) && r.text("defaultArtist", p.defaultArtist) &&
              r.text("blockedWord", p.blockedWord) && r.text("discordAppId", p.discordAppId);
    if (ok && p.blockedWord != p.blockedWord.toLower())
        ok = r.fail(QStringLiteral("blockedWord"), QStringLiteral("must be lower case"));
    if (ok) {
        // An unsigned 64-bit number has at most 20 decimal digits, hence the upper bound. Once
        // digits is false, the loop below cannot make it true again.
        bool digits = p.discordAppId.size() >= 17 && p.discordAppId.size() <= 20;
        for (QChar c : p.discordAppId)
            digits = digits && c.isDigit();
        if (!digits)
            ok = r.fail(QStringLiteral("discordAppId"), QStringLiteral("must be a discord snowflake (17-20 digits)"));
    }
    if (ok) {
        const auto links = json::objectField(root, "links");
        if (!links) {
            ok = r.fail(QStringLiteral("links"), QStringLiteral("missing or not an object"));
        } else {
            Reader lr{*links, {}};
            ok = lr.text("site", p.links.site, true) && lr.text("communityInvite", p.links.communityInvite, true) &&
                 lr.text("discordDeveloperPortal", p.links.discordDeveloperPortal, true) &&
                 lr.text("lastfmApiAccount", p.links.lastfmApiAccount, true);
            // The nested Reader knows only the short name, so the prefix is added here: field
            // "site" becomes field "links.site".
            if (!ok)
                r.error = lr.error.replace(QStringLiteral("field \""), QStringLiteral("field \"links."));
        }
    }
    // The object may be left out, and both addresses then stay empty. If it is present, both are
    // required.
    if (ok && json::field(root, "lastfm")) {
        const auto lastfm = json::objectField(root, "lastfm");
        if (!lastfm) {
            ok = r.fail(QStringLiteral("lastfm"), QStringLiteral("not an object"));
        } else {
            Reader lr{*lastfm, {}};
            ok = lr.text("apiRoot", p.lastfm.apiRoot, true) && lr.text("approvalPage", p.lastfm.approvalPage, true);
            if (!ok)
                r.error = lr.error.replace(QStringLiteral("field \""), QStringLiteral("field \"lastfm."));
        }
    }
    if (ok) {
        const auto eras = json::objectField(root, "eras");
        if (!eras)
            return report(QStringLiteral("profile field \"eras\": missing or not an object"));
        QList<QPair<QString, QString>> aliases;
        ok = readPairs(r, *eras, "aliases", aliases) && readMap(r, *eras, "years", p.eraYears) &&
             readMap(r, *eras, "slugs", p.eraSlugs) && readPairs(r, *eras, "coverAliases", p.eraCoverAliases) &&
             readMap(r, *eras, "coverURLs", p.eraCoverURLs);
        // The loop runs on after a bad key, but ok stays false and the profile is not returned.
        for (const auto &[k, v] : aliases) {
            if (ok && k != k.toLower())
                ok = r.fail(QStringLiteral("eras.aliases"), QStringLiteral("key \"") + k + QStringLiteral("\" is not lower case"));
            p.eraAliases.insert(k, v);
        }
        if (ok) {
            const auto order = json::arrayField(*eras, "order");
            if (!order)
                ok = r.fail(QStringLiteral("eras.order"), QStringLiteral("missing or not an array"));
            else
                for (json::Element item : *order) {
                    std::string_view title;
                    if (item.get(title) != simdjson::SUCCESS || title.empty()) {
                        ok = r.fail(QStringLiteral("eras.order"), QStringLiteral("entries must be non-empty texts"));
                        break;
                    }
                    p.eraOrder.append(json::toQString(title));
                }
        }
        // A missing cover fails the load instead of surfacing later as a blank picture. A slug
        // with a slash fails here as well, since its path comes back empty and an empty path does
        // not exist.
        for (auto it = p.eraSlugs.cbegin(); ok && it != p.eraSlugs.cend(); ++it)
            if (!QFileInfo::exists(p.eraCoverPath(it.value())))
                ok = r.fail(QStringLiteral("eras.slugs"), QStringLiteral("no cover covers/") + it.value() + QStringLiteral(".jpg"));
    }
    if (!ok)
        return report(r.error);
    return p;
}

const VaultProfile &VaultProfile::compiled()
{
    // Initialising a local static runs the lambda once, even with several threads calling. There
    // is no other profile to fall back on, so a failed load ends the process with exit code 2.
    static const VaultProfile profile = [] {
        QString error;
        auto loaded = load(QStringLiteral(":/profile"), &error);
        if (!loaded) {
            std::fprintf(stderr, "aurelin: the compiled vault profile is broken: %s\n", qPrintable(error));
            std::exit(2);
        }
        return *loaded;
    }();
    return profile;
}

// The reference is valid only until the next setActive(), which destroys the profile installed
// before it. Callers should ask again rather than keep it.
const VaultProfile &VaultProfile::active()
{
    const auto &slot = activeSlot();
    return slot ? *slot : compiled();
}

// Stores its own copy, so the argument need not outlive the call. The copy is made before the old
// profile is released, which lets the argument be active() itself.
void VaultProfile::setActive(const VaultProfile &profile) { activeSlot() = std::make_unique<VaultProfile>(profile); }
