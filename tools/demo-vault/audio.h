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

// A test tone: a square wave at full scale from its first sample to its last, no fade, so
// any silence a player puts between two of them shows, to the sample.
struct Tone {
    int hz = 440;
    int ms = 1000;
    bool negative = false; // starts below zero, to tell two tones apart at their seam
};
qint64 fileSize(const Tone &tone);
QByteArray bytes(const Tone &tone, qint64 offset, qint64 length);

} // namespace audio
