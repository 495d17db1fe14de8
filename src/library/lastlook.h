#pragma once

// The catalog's song ids as they stood when the user last looked at the home screen: what
// arrived after that is new to them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct LastLook {
    QList<qint64> ids; // ascending, each once

    friend bool operator==(const LastLook &, const LastLook &) = default;
};

// Sorts and drops repeats, so the same ids always give the same bytes.
QByteArray encodeLastLook(const LastLook &look);
// Nothing unless the bytes are an object whose "ids" is an array of integers.
std::optional<LastLook> decodeLastLook(QByteArrayView bytes, QString *error = nullptr);
