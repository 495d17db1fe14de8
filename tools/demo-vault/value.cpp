/*
 * Looks up object members and serialises a value tree by visiting the alternative each value
 * holds, calling itself for nested arrays and objects; the text forms are built on that same walk.
 */
#include "value.h"

const Value *Value::member(const QString &key) const {
    const auto *object = std::get_if<ObjectPtr>(&m_data);
    if (!object) return nullptr;
    // A linear scan in stored order, so with a duplicate key the first entry wins. The returned
    // pointer reaches into the shared object and is valid only while some Value still holds it.
    for (const auto &entry : **object)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

void Value::write(json::Writer &writer) const {
    std::visit(
        [&writer](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                writer.null();
            else if constexpr (std::is_same_v<T, bool>)
                writer.boolean(v);
            else if constexpr (std::is_same_v<T, qint64>)
                writer.int64(v);
            else if constexpr (std::is_same_v<T, double>)
                writer.number(v);
            else if constexpr (std::is_same_v<T, QString>)
                writer.string(v);
            else if constexpr (std::is_same_v<T, ArrayPtr>) {
                writer.startArray();
                for (const Value &item : *v)
                    item.write(writer);
                writer.endArray();
            } else {
                writer.startObject();
                for (const auto &[key, item] : *v) {
                    writer.key(key);
                    item.write(writer);
                }
                writer.endObject();
            }
        },
        m_data);
}

QByteArray Value::toJson() const {
    json::Writer writer;
    write(writer);
    return writer.bytes();
}

Value Value::asText() const {
    // Null stays null instead of becoming the word "null", and strings gain no quotes; the integer
    // 5 becomes the text "5".
    if (isNull() || isString()) return *this;
    return QString::fromUtf8(toJson());
}
