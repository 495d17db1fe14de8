#include "platform/json.h"

#include "platform/hugepages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace json {

namespace {

// A catalog file is tens of megabytes, and the parser's buffers are several times that. They
// are allocated here, as the parser would, only to ask for huge pages before it fills them.
// The buffers are the parser's own members, read with the sizes this version gives them.
void prepareForLargeInput(simdjson::dom::parser &parser, size_t size) {
    // Below 4 MiB the parser is left to allocate for itself. A size above its maximum, or a failed
    // allocation, also just returns, so that parse() is the one to report the error.
    constexpr size_t large = size_t(4) << 20;
    if (size < large || size > parser.max_capacity()) return;
    if (parser.allocate(size) != simdjson::SUCCESS || parser.doc.allocate(size) != simdjson::SUCCESS) return;
    // Rounds up to a multiple of 64: 64 stays 64, and 65 becomes 128.
    const auto roundUp = [](size_t n) { return (n + 63) & ~size_t(63); };
    // The three lengths must follow the parser's own allocation sizes, since a larger figure would
    // extend the advice past the buffer. For a 4 MiB input the tape has 4,194,368 entries of 8
    // bytes.
    memory::preferHugePages(parser.doc.tape.get(), roundUp(size + 3) * sizeof(uint64_t));
    memory::preferHugePages(parser.doc.string_buf.get(), roundUp(5 * size / 3 + simdjson::SIMDJSON_PADDING));
    memory::preferHugePages(parser.implementation->structural_indexes.get(), (roundUp(size) + 9) * sizeof(uint32_t));
}

// Does a single parse. The failure code is set only when simdjson itself rejects the text, so
// empty input leaves it untouched and parseWith does not try again.
std::optional<Document> parseBuffer(const char *data, qsizetype size, bool padded, QString *error,
                                    simdjson::error_code *failure = nullptr) {
    if (size == 0) {
        if (error) *error = QStringLiteral("invalid json: empty input");
        return std::nullopt;
    }
    auto parser = std::make_shared<simdjson::dom::parser>();
    prepareForLargeInput(*parser, size_t(size));
    Element root;
    // The last argument asks simdjson to copy the input into a padded buffer of its own. Passing
    // padded as true therefore promises that the bytes past the end are readable.
    const auto code = parser->parse(data, size_t(size), !padded).get(root);
    if (code != simdjson::SUCCESS) {
        if (failure) *failure = code;
        if (error)
            *error = QStringLiteral("invalid json: ") +
                     QString::fromLatin1(simdjson::error_message(code)).toLower();
        return std::nullopt;
    }
    // The root points into the document inside the parser, so the two travel together; moving the
    // shared pointer does not move the parser.
    return Document{std::move(parser), root};
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether a well-formed JSON number token lies beyond what the parser holds: an integer past
// both 64-bit ranges, or a value whose magnitude overflows a double. Underflow reads as 0 already.
bool outOfRange(std::string_view token) {
    const bool negative = !token.empty() && token.front() == '-';
    std::string_view body = token.substr(negative ? 1 : 0);
    const bool integral = body.find_first_of(".eE") == std::string_view::npos;
    if (integral) {
        // A negative integer is read with its sign into the signed range, so -9223372036854775808
        // fits and -9223372036854775809 does not.
        if (negative) {
            int64_t n = 0;
            return std::from_chars(token.data(), token.data() + token.size(), n).ec ==
                   std::errc::result_out_of_range;
        }
        // Without a sign the unsigned range is the wider one: 18446744073709551615 still fits, and
        // one more is out of range.
        uint64_t n = 0;
        return std::from_chars(body.data(), body.data() + body.size(), n).ec == std::errc::result_out_of_range;
    }
    // from_chars reports the same error for a value too large and one too small, so the rest works
    // out the decimal position of the leading digit to tell them apart.
    double d = 0;
    const auto parsed = std::from_chars(body.data(), body.data() + body.size(), d);
    if (parsed.ec != std::errc::result_out_of_range) return false;
    // Out of range either way: it overflowed when its leading digit sits above the units.
    const size_t ePos = body.find_first_of("eE");
    const std::string_view mantissa = body.substr(0, ePos);
    long long exponent = 0;
    if (ePos != std::string_view::npos) {
        std::string_view digits = body.substr(ePos + 1);
        const bool negativeExponent = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        for (char c : digits) {
            // Capping at a billion keeps a very long exponent from overflowing the integer;
            // 1e99999999999 ends up with the exponent 1,000,000,000, which still has the right
            // sign and is far out of range.
            exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
        }
        if (negativeExponent) exponent = -exponent;
    }
    const size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const size_t firstWhole = whole.find_first_not_of('0');
    // Counts the digits from the first nonzero one and adds the exponent. 123e400 gives 403 and is
    // an overflow, while 1e-400 gives -399 and is an underflow.
    if (firstWhole != std::string_view::npos) return exponent + (long long)(whole.size() - firstWhole) > 0;
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
    const size_t firstFraction = fraction.find_first_not_of('0');
    if (firstFraction == std::string_view::npos) return false; // zero
    // With no nonzero digit before the point, the zeros after it count against the exponent:
    // 0.001e400 gives 400 - 2 = 398, an overflow.
    return exponent - (long long)firstFraction > 0;
}

// Overwrites every out-of-range number with a 0 padded by spaces, so the text keeps its length
// and shape; strings are passed over whole. Returns whether anything changed.
bool zeroOutOfRangeNumbers(QByteArray &text) {
    bool changed = false;
    char *data = text.data();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const char c = data[i];
        if (c == '"') {
            // Digits inside strings must not be altered. Skipping the character after a backslash
            // keeps an escaped quote from ending the string early.
            for (++i; i < size && data[i] != '"'; ++i)
                if (data[i] == '\\') ++i;
            ++i;
        } else if (c == '-' || isDigit(c)) {
            const qsizetype start = i;
            // Takes the whole run of number characters as one token, so a sign or exponent is
            // judged together with its digits.
            for (++i; i < size && (isDigit(data[i]) || data[i] == '.' || data[i] == 'e' || data[i] == 'E' ||
                                   data[i] == '+' || data[i] == '-');
                 ++i) {
            }
            if (outOfRange(std::string_view(data + start, size_t(i - start)))) {
                // The sign is overwritten too: [-1e400] becomes [0     ], which is still valid
                // JSON because spaces may follow a value.
                data[start] = '0';
                std::fill(data + start + 1, data + i, ' ');
                changed = true;
            }
        } else {
            ++i;
        }
    }
    return changed;
}

// Keeps the usual case to one pass with no copy of its own. Only a number error leads to a retry,
// as zeroing numbers cannot cure any other fault in the text.
std::optional<Document> parseWith(const char *data, qsizetype size, bool padded, QString *error,
                                  OutOfRange outOfRange) {
    simdjson::error_code failure = simdjson::SUCCESS;
    auto document = parseBuffer(data, size, padded, error, &failure);
    // The rare text with a number out of range is copied and mended, then read again; the
    // first reason stands when that does not help.
    if (document || outOfRange != OutOfRange::Zero || failure != simdjson::NUMBER_ERROR) return document;
    QByteArray copy(data, size);
    // If nothing was out of range the number was malformed, and a second parse would fail the same
    // way.
    if (!zeroOutOfRangeNumbers(copy)) return document;
    // The copy was made without spare capacity, so it is passed as unpadded. The null error
    // pointer keeps the first reason from being overwritten.
    return parseBuffer(copy.constData(), copy.size(), false, nullptr);
}

} // namespace

// A view cannot tell what lies past its end, so this overload takes the copying path.
std::optional<Document> parse(QByteArrayView bytes, QString *error, OutOfRange outOfRange) {
    return parseWith(bytes.data(), bytes.size(), false, error, outOfRange);
}

std::optional<Document> parse(const QByteArray &bytes, QString *error, OutOfRange outOfRange) {
    return parseWith(bytes.constData(), bytes.size(), hasPadding(bytes), error, outOfRange);
}

// Call this once the content is complete, because appending afterwards uses up the spare room. It
// may reallocate, which invalidates pointers taken into the array earlier.
void reservePadding(QByteArray &bytes) {
    bytes.reserve(bytes.size() + qsizetype(simdjson::SIMDJSON_PADDING));
}

bool hasPadding(const QByteArray &bytes) {
    // data_ptr() has no const form here; reading the pointer changes nothing.
    return const_cast<QByteArray &>(bytes).data_ptr().freeSpaceAtEnd() >= padding;
}

// The lookup walks the object's keys in order, so its cost grows with the object and the first of
// duplicate keys wins.
std::optional<Element> field(const Object &object, std::string_view key) {
    Element value;
    if (object.at_key(key).get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
}

// The text is converted into a QString of its own, so unlike an Element it may outlive the
// document. A JSON null gives nothing, whereas "" gives an empty string.
std::optional<QString> stringField(const Object &object, std::string_view key) {
    const auto value = field(object, key);
    std::string_view text;
    if (!value || value->get(text) != simdjson::SUCCESS) return std::nullopt;
    return toQString(text);
}

// Accepts only integers within the signed range: 3.0 is a double and gives nothing, as does
// 9223372036854775808.
std::optional<qint64> int64Field(const Object &object, std::string_view key) {
    const auto value = field(object, key);
    int64_t number = 0;
    if (!value || value->get(number) != simdjson::SUCCESS) return std::nullopt;
    return qint64(number);
}

// Checking the type first means the conversions below cannot throw. Integers beyond 2^53 may be
// rounded: 9007199254740993 becomes 9007199254740992.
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

// An empty array is returned as an array, so callers can tell it from a missing key.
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

namespace lazy {

namespace {

// The most levels a whole parse accepts: a value inside that many containers is refused.
constexpr size_t deepest = simdjson::DEFAULT_MAX_DEPTH;

using OnDemandParser = simdjson::ondemand::parser;
using ParserImplementation = std::unique_ptr<simdjson::internal::dom_parser_implementation>;

// The one-pass parser keeps its buffers private. An explicit instantiation is the one place the
// language lets code name a private member; that is how the index buffer is reached to ask for
// huge pages, as prepareForLargeInput does for the whole parse.
ParserImplementation OnDemandParser::*implementationMember();
template <ParserImplementation OnDemandParser::*Member> struct ReachImplementation {
    friend ParserImplementation OnDemandParser::*implementationMember() { return Member; }
};
template struct ReachImplementation<&OnDemandParser::implementation>;

// Of the parser's buffers only the index of structural characters is filled for every file
// (its texts are read where they lie); faulting its pages in one by one cost more than the
// reading itself.
void prepareForLargeInput(OnDemandParser &parser, size_t size) {
    constexpr size_t large = size_t(4) << 20;
    if (size < large) return;
    const auto &implementation = parser.*implementationMember();
    const size_t entries = ((size + 63) & ~size_t(63)) + 9;
    memory::preferHugePages(implementation->structural_indexes.get(), entries * sizeof(uint32_t));
}

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

Reader::Reader(const QByteArray &bytes) {
    if (bytes.isEmpty()) return;
    const char *data = bytes.constData();
    if (!hasPadding(bytes)) {
        m_padded.reserve(bytes.size() + padding);
        m_padded.append(bytes);
        data = m_padded.constData();
    }
    // Room for one level more than a whole parse takes: checked builds of the parser count the
    // root's level too.
    if (m_parser.allocate(size_t(bytes.size()), deepest + 1) != simdjson::SUCCESS) return;
    prepareForLargeInput(m_parser, size_t(bytes.size()));
    m_indexed =
        m_parser.iterate(data, size_t(bytes.size()), size_t(bytes.size()) + simdjson::SIMDJSON_PADDING)
            .get(m_document) == simdjson::SUCCESS;
}

bool Reader::root(Object &out) {
    return m_indexed && m_document.get_object().get(out) == simdjson::SUCCESS;
}

bool Reader::atEnd() {
    // Past the last structural character there is no location to give.
    return m_indexed && m_document.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

size_t Reader::tokenCount() const {
    return m_indexed ? (m_parser.*implementationMember())->n_structural_indexes : 0;
}

bool text(Value &value, std::string_view &out) {
    // The token runs from the opening quote to the next structural character: the closing
    // quote and any white space before it.
    const std::string_view token = value.raw_json_token();
    size_t end = token.size();
    while (end > 0 && isSpace(token[end - 1]))
        --end;
    const bool plain = end >= 2 && token.front() == '"' && token[end - 1] == '"' &&
                       std::memchr(token.data() + 1, '\\', end - 2) == nullptr;
    if (!plain) return value.get_string().get(out) == simdjson::SUCCESS;
    simdjson::ondemand::raw_json_string raw;
    if (value.get_raw_json_string().get(raw) != simdjson::SUCCESS) return false;
    out = token.substr(1, end - 2);
    return true;
}

bool key(Field &field, std::string_view &out) {
    // Keys are short and nearly never hold an escape.
    const char *start = field.key().raw();
    const char *p = start;
    while (*p != '"' && *p != '\\')
        ++p;
    if (*p == '\\') return field.unescaped_key().get(out) == simdjson::SUCCESS;
    out = std::string_view(start, size_t(p - start));
    return true;
}

bool int64(Value &value, qint64 &out) {
    int64_t n = 0;
    if (value.get_int64().get(n) != simdjson::SUCCESS) return false;
    out = n;
    return true;
}

bool boolean(Value &value, bool &out) {
    return value.get_bool().get(out) == simdjson::SUCCESS;
}

bool number(Value &value, double &out) {
    // Told apart by the text, as the whole parse does: this version's own typed reading gives 0
    // for some long decimals ("101192772000000000.0").
    const std::string_view token = value.raw_json_token();
    if (token.find_first_of(".eE") != std::string_view::npos)
        return value.get_double().get(out) == simdjson::SUCCESS;
    int64_t signedNumber = 0;
    if (value.get_int64().get(signedNumber) == simdjson::SUCCESS) {
        out = double(signedNumber);
        return true;
    }
    uint64_t unsignedNumber = 0;
    if (value.get_uint64().get(unsignedNumber) != simdjson::SUCCESS) return false;
    out = double(unsignedNumber);
    return true;
}

bool skip(Value &value) {
    // A whole parse refuses any value inside as many containers as it allows levels.
    if (size_t(value.current_depth()) > deepest) return false;
    simdjson::ondemand::json_type type;
    if (value.type().get(type) != simdjson::SUCCESS) return false;
    switch (type) {
    case simdjson::ondemand::json_type::object: {
        Object object;
        if (value.get_object().get(object) != simdjson::SUCCESS) return false;
        for (auto item : object) {
            Field field;
            std::string_view name;
            if (std::move(item).get(field) != simdjson::SUCCESS || !key(field, name) || !skip(field.value()))
                return false;
        }
        return true;
    }
    case simdjson::ondemand::json_type::array: {
        Array array;
        if (value.get_array().get(array) != simdjson::SUCCESS) return false;
        for (auto item : array) {
            Value element;
            if (std::move(item).get(element) != simdjson::SUCCESS || !skip(element)) return false;
        }
        return true;
    }
    case simdjson::ondemand::json_type::number: {
        double n = 0;
        return number(value, n);
    }
    case simdjson::ondemand::json_type::string: {
        std::string_view s;
        return text(value, s);
    }
    case simdjson::ondemand::json_type::boolean: {
        bool b = false;
        return boolean(value, b);
    }
    case simdjson::ondemand::json_type::null: {
        bool null = false;
        return value.is_null().get(null) == simdjson::SUCCESS && null;
    }
    }
    return false;
}

} // namespace lazy

// The writer keeps a reference to the buffer, so the buffer has to be declared first to be built
// before it and destroyed after it.
struct Writer::Impl {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer{buffer};
};

Writer::Writer() : d(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Writer::~Writer() = default;

// Balancing starts with ends, and giving each key exactly one value, is up to the caller;
// RapidJSON checks this only by assertion.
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

// The length is passed along, so the view needs no terminating null. The text is escaped into the
// buffer before the call returns.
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

// RapidJSON's Double writes no value for NaN or infinity, which would leave a key with nothing
// after it; null keeps the output valid.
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

// Walks the element recursively through the other write methods, as deep as the input is nested.
// Values and member order are kept, but a double's spelling may change: 1e2 comes out as 100.0.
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
        // These values lie above the signed maximum, so sending them through int64() would turn
        // them negative.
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

// The result is a deep copy, independent of the writer. It is a complete document only after every
// opened object and array has been closed.
QByteArray Writer::bytes() const {
    return QByteArray(d->buffer.GetString(), qsizetype(d->buffer.GetSize()));
}

} // namespace json
