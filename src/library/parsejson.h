#pragma once

#include "platform/json.h"

// json::parse for a user file's bytes. An empty file reads as a null buffer, which the
// parser must never be handed.
inline std::optional<json::Document> parseJson(QByteArrayView bytes, QString *error = nullptr) {
    if (bytes.isEmpty()) {
        if (error) *error = QStringLiteral("invalid json: empty");
        return std::nullopt;
    }
    return json::parse(bytes, error);
}
