/*
 * Turns a LastLook into JSON of the form {"ids":[3,7]} and back, putting the ids in ascending
 * order without repeats in both directions.
 */
#include "library/lastlook.h"

#include "platform/json.h"

#include <algorithm>

using namespace std::string_view_literals;

QByteArray encodeLastLook(const LastLook &look) {
    QList<qint64> ids = look.ids;
    std::sort(ids.begin(), ids.end());
    // unique drops only neighbouring repeats, so the sort must come first: 7, 3, 7 becomes 3, 7,
    // 7, then 3, 7.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    json::Writer w;
    w.startObject().key("ids"sv).startArray();
    for (qint64 id : std::as_const(ids))
        w.int64(id);
    w.endArray().endObject();
    return w.bytes();
}

std::optional<LastLook> decodeLastLook(QByteArrayView bytes, QString *error) {
    const auto fail = [error](const char *why) -> std::optional<LastLook> {
        if (error) *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    // top and ids point into this document, so it has to outlive the loop.
    const auto document = json::parse(bytes, error);
    if (!document) return std::nullopt;
    json::Object top;
    if (document->root.get(top) != simdjson::SUCCESS) return fail("last look: not an object");
    const auto ids = json::arrayField(top, "ids"sv);
    if (!ids) return fail("last look: ids missing or not an array");
    LastLook look;
    look.ids.reserve(qsizetype(ids->size()));
    for (json::Element element : *ids) {
        int64_t id = 0;
        // One bad element rejects the whole list; 1.5 or a number beyond signed 64 bits fails too.
        if (element.get(id) != simdjson::SUCCESS) return fail("last look: an id that is not an integer");
        look.ids.append(id);
    }
    std::sort(look.ids.begin(), look.ids.end());
    look.ids.erase(std::unique(look.ids.begin(), look.ids.end()), look.ids.end());
    return look;
}
