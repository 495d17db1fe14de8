#include "platform/json.h"

#include <cmath>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace json {

namespace {

std::optional<Document> parseBuffer(const char *data, qsizetype size, bool padded, QString *error) {
    if (size == 0) {
        if (error) *error = QStringLiteral("invalid json: empty input");
        return std::nullopt;
    }
    auto parser = std::make_shared<simdjson::dom::parser>();
    Element root;
    const auto code = parser->parse(data, size_t(size), !padded).get(root);
    if (code != simdjson::SUCCESS) {
        if (error)
            *error = QStringLiteral("invalid json: ") +
                     QString::fromLatin1(simdjson::error_message(code)).toLower();
        return std::nullopt;
    }
    return Document{std::move(parser), root};
}

} // namespace

std::optional<Document> parse(QByteArrayView bytes, QString *error) {
    return parseBuffer(bytes.data(), bytes.size(), false, error);
}

std::optional<Document> parse(const QByteArray &bytes, QString *error) {
    const bool padded = bytes.capacity() - bytes.size() >= qsizetype(simdjson::SIMDJSON_PADDING);
    return parseBuffer(bytes.constData(), bytes.size(), padded, error);
}

void reservePadding(QByteArray &bytes) {
    bytes.reserve(bytes.size() + qsizetype(simdjson::SIMDJSON_PADDING));
}

std::optional<Element> field(const Object &object, std::string_view key) {
    Element value;
    if (object.at_key(key).get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
}

std::optional<QString> stringField(const Object &object, std::string_view key) {
    const auto value = field(object, key);
    std::string_view text;
    if (!value || value->get(text) != simdjson::SUCCESS) return std::nullopt;
    return toQString(text);
}

std::optional<qint64> int64Field(const Object &object, std::string_view key) {
    const auto value = field(object, key);
    int64_t number = 0;
    if (!value || value->get(number) != simdjson::SUCCESS) return std::nullopt;
    return qint64(number);
}

std::optional<double> asDouble(const Element &element) {
    switch (element.type()) {
    case simdjson::dom::element_type::INT64:
        return double(int64_t(element));
    case simdjson::dom::element_type::UINT64:
        return double(uint64_t(element));
    case simdjson::dom::element_type::DOUBLE:
        return double(element);
    default:
        return std::nullopt;
    }
}

std::optional<double> doubleField(const Object &object, std::string_view key) {
    const auto value = field(object, key);
    return value ? asDouble(*value) : std::nullopt;
}

std::optional<bool> boolField(const Object &object, std::string_view key) {
    const auto value = field(object, key);
    bool flag = false;
    if (!value || value->get(flag) != simdjson::SUCCESS) return std::nullopt;
    return flag;
}

std::optional<Array> arrayField(const Object &object, std::string_view key) {
    const auto value = field(object, key);
    Array array;
    if (!value || value->get(array) != simdjson::SUCCESS) return std::nullopt;
    return array;
}

std::optional<Object> objectField(const Object &object, std::string_view key) {
    const auto value = field(object, key);
    Object inner;
    if (!value || value->get(inner) != simdjson::SUCCESS) return std::nullopt;
    return inner;
}

struct Writer::Impl {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer{buffer};
};

Writer::Writer() : d(std::make_unique<Impl>()) {}
Writer::~Writer() = default;

Writer &Writer::startObject() {
    d->writer.StartObject();
    return *this;
}
Writer &Writer::endObject() {
    d->writer.EndObject();
    return *this;
}
Writer &Writer::startArray() {
    d->writer.StartArray();
    return *this;
}
Writer &Writer::endArray() {
    d->writer.EndArray();
    return *this;
}

Writer &Writer::key(std::string_view key) {
    d->writer.Key(key.data(), rapidjson::SizeType(key.size()), true);
    return *this;
}

Writer &Writer::key(const QString &key) {
    const QByteArray utf8 = key.toUtf8();
    d->writer.Key(utf8.constData(), rapidjson::SizeType(utf8.size()), true);
    return *this;
}

Writer &Writer::string(const QString &value) {
    const QByteArray utf8 = value.toUtf8();
    d->writer.String(utf8.constData(), rapidjson::SizeType(utf8.size()), true);
    return *this;
}

Writer &Writer::string(std::string_view value) {
    d->writer.String(value.data(), rapidjson::SizeType(value.size()), true);
    return *this;
}

Writer &Writer::int64(qint64 value) {
    d->writer.Int64(value);
    return *this;
}

Writer &Writer::number(double value) {
    if (std::isfinite(value))
        d->writer.Double(value);
    else
        d->writer.Null();
    return *this;
}

Writer &Writer::boolean(bool value) {
    d->writer.Bool(value);
    return *this;
}
Writer &Writer::null() {
    d->writer.Null();
    return *this;
}

Writer &Writer::element(const Element &value) {
    using T = simdjson::dom::element_type;
    switch (value.type()) {
    case T::ARRAY:
        startArray();
        for (Element child : Array(value))
            element(child);
        return endArray();
    case T::OBJECT:
        startObject();
        for (auto [k, child] : Object(value)) {
            key(k);
            element(child);
        }
        return endObject();
    case T::INT64:
        return int64(int64_t(value));
    case T::UINT64:
        d->writer.Uint64(uint64_t(value));
        return *this;
    case T::DOUBLE:
        return number(double(value));
    case T::STRING:
        return string(std::string_view(value));
    case T::BOOL:
        return boolean(bool(value));
    case T::NULL_VALUE:
        return null();
    }
    return *this;
}

QByteArray Writer::bytes() const {
    return QByteArray(d->buffer.GetString(), qsizetype(d->buffer.GetSize()));
}

} // namespace json
