#pragma once

// A small JSON value tree for generated rows. Rows are built on demand, projected by the
// select list and written straight to json::Writer; integers stay integers.

#include "platform/json.h"

#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <variant>

class Value {
public:
    using Array = QList<Value>;
    using Object = QList<QPair<QString, Value>>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_data(b) {}
    Value(int i) : m_data(qint64(i)) {}
    Value(qint64 i) : m_data(i) {}
    Value(double d) : m_data(d) {}
    Value(const QString &s) : m_data(s) {}
    Value(const char *s) : m_data(QString::fromUtf8(s)) {}
    Value(Array a) : m_data(std::make_shared<const Array>(std::move(a))) {}
    Value(Object o) : m_data(std::make_shared<const Object>(std::move(o))) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_data); }
    bool isString() const { return std::holds_alternative<QString>(m_data); }
    bool isInt() const { return std::holds_alternative<qint64>(m_data); }
    bool isObject() const { return std::holds_alternative<ObjectPtr>(m_data); }
    const QString *string() const { return std::get_if<QString>(&m_data); }
    const qint64 *integer() const { return std::get_if<qint64>(&m_data); }

    // A member of an object; nothing (not even null) when absent or this is no object.
    const Value *member(const QString &key) const;

    void write(json::Writer &writer) const;
    QByteArray toJson() const;
    // The text PostgREST's ->> operator gives: strings bare, anything else as JSON.
    Value asText() const;

private:
    using ArrayPtr = std::shared_ptr<const Array>;
    using ObjectPtr = std::shared_ptr<const Object>;
    std::variant<std::monostate, bool, qint64, double, QString, ArrayPtr, ObjectPtr> m_data;
};
