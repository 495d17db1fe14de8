#pragma once

// One thin layer over the two JSON libraries: simdjson reads (strict about types, exact
// 64-bit integers, UTF-8 validated), RapidJSON's Writer writes.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <string_view>

#include <simdjson.h>

namespace json {

using Element = simdjson::dom::element;
using Object = simdjson::dom::object;
using Array = simdjson::dom::array;

// A parsed document. The parser lives on the heap so the elements stay valid when the
// document is moved around or shared between pages.
struct Document {
    std::shared_ptr<simdjson::dom::parser> parser;
    Element root;
};

// What a number beyond both 64-bit integers and doubles costs (30 digits, 1e400). The archive's
// numeric columns can hold such a value: there it reads as 0 in its place, so one cell loses
// only its own value. Files of our own making fail whole instead.
enum class OutOfRange { Fail, Zero };

// Parses bytes; on failure returns nothing and, when asked, a short lower-case reason.
std::optional<Document> parse(QByteArrayView bytes, QString *error = nullptr,
                              OutOfRange outOfRange = OutOfRange::Fail);
// The same, but reads the bytes where they lie when they have the spare capacity the parser
// reads past the end (see reservePadding), instead of copying them first. Large files.
std::optional<Document> parse(const QByteArray &bytes, QString *error = nullptr,
                              OutOfRange outOfRange = OutOfRange::Fail);
// Gives bytes that spare capacity.
void reservePadding(QByteArray &bytes);
// How much spare capacity that is.
inline constexpr qsizetype padding = qsizetype(simdjson::SIMDJSON_PADDING);

inline QString toQString(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Typed field reads that never throw: a missing key or another type gives nothing.
std::optional<Element> field(const Object &object, std::string_view key);
std::optional<QString> stringField(const Object &object, std::string_view key);
std::optional<qint64> int64Field(const Object &object, std::string_view key);
std::optional<double> doubleField(const Object &object, std::string_view key); // any JSON number
std::optional<bool> boolField(const Object &object, std::string_view key);
std::optional<Array> arrayField(const Object &object, std::string_view key);
std::optional<Object> objectField(const Object &object, std::string_view key);
std::optional<double> asDouble(const Element &element); // any JSON number

class Writer {
public:
    Writer();
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    Writer &startObject();
    Writer &endObject();
    Writer &startArray();
    Writer &endArray();
    Writer &key(std::string_view key);
    Writer &key(const QString &key);
    Writer &string(const QString &value);
    Writer &string(std::string_view value);
    Writer &int64(qint64 value);
    Writer &number(double value); // non-finite values are written as null
    Writer &boolean(bool value);
    Writer &null();
    // Copies any parsed element verbatim (used to keep archive values as they came).
    Writer &element(const Element &value);

    QByteArray bytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace json
