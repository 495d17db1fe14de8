#pragma once

// Gzip bodies taken as they came over the wire, to be inflated where the caller chooses:
// off the main thread rather than inside the network stack's delivery on it.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace gzip {

// Whether bytes start as a gzip member does. No JSON text starts so.
bool isCompressed(QByteArrayView bytes);

// The inflated bytes of one or more gzip members; nothing when they are damaged, cut short,
// or would grow past what an honest body does (more than 40 times their size beyond 10 MiB).
std::optional<QByteArray> inflate(QByteArrayView compressed);

} // namespace gzip
