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
// Whether bytes have it after their end: room left before them (bytes cut from the front),
// which capacity() counts too, does not.
bool hasPadding(const QByteArray &bytes);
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

// The one-pass reader, for the large files of our own making: it indexes the text once and reads
// each value where it lies, building no tree and copying no text that holds no escape, so it
// touches a fraction of the memory a whole parse does. It checks only what it is asked to read:
// a reader that must refuse any damaged file, as a whole parse does, passes over every value it
// does not want with skip() and asks atEnd() once its root is read.
namespace lazy {

using Value = simdjson::ondemand::value;
using Object = simdjson::ondemand::object;
using Array = simdjson::ondemand::array;
using Field = simdjson::ondemand::field;

class Reader {
public:
    // Reads the bytes where they lie: they need the spare capacity reservePadding gives (they
    // are copied when they lack it) and must outlive the reader and every text read from it.
    explicit Reader(const QByteArray &bytes);
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // The document's root when it is an object.
    bool root(Object &out);
    // Whether nothing follows the root that was read.
    bool atEnd();
    // How many tokens (texts, numbers, literals and punctuation) the text holds: a bound for
    // sizing what is read from it without a pass of its own.
    size_t tokenCount() const;

private:
    QByteArray m_padded; // only when the bytes came without room to read past their end
    simdjson::ondemand::parser m_parser;
    simdjson::ondemand::document m_document;
    bool m_indexed = false;
};

// Typed reads; false on another type or a malformed value. A text stays valid as long as the
// reader and its bytes do.
bool text(Value &value, std::string_view &out);
bool key(Field &field, std::string_view &out);
bool int64(Value &value, qint64 &out);
bool boolean(Value &value, bool &out);
bool number(Value &value, double &out); // any JSON number
// Passes over a value, checking it as a whole parse would: false when it is malformed, holds a
// number out of range or nests deeper than a whole parse allows.
bool skip(Value &value);

} // namespace lazy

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
