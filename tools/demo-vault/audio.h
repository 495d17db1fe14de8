#pragma once

// Synthesised 16-bit mono PCM WAV per track. Every sample is a pure function of its index,
// so any byte range is computed on demand and no file is ever held whole.

#include <QByteArray>

struct Track;

namespace audio {

constexpr int sampleRate = 22050;
constexpr int headerBytes = 44;

qint64 fileSize(const Track &track);
// Bytes [offset, offset + length) of the file, clipped to its end.
QByteArray bytes(const Track &track, qint64 offset, qint64 length);

} // namespace audio
