/*
 * Synthesises mono 16-bit WAV files and can produce any byte range of one without rendering what
 * comes before it. Both bytes() overloads clip the range, copy the part that falls in the header
 * and compute just the samples the rest touches. This works because a sample depends only on its
 * index and on the Track or Tone, so separately requested ranges join without a seam. Tracks get a
 * small piece of music derived from their seed, and tones a plain square wave.
 */
#include "audio.h"

#include "catalog.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr double twoPi = 6.283185307179586;

struct Voice {
    int root = 57; // MIDI note of the key
    bool minor = false;
    double beatsPerSecond = 2;
    // One zero-based scale degree per bar, repeating every four bars.
    int progression[4] = {0, 5, 3, 4};
    int harmonics = 1;
    bool melody = true;
    quint64 seed = 0;
};

// The draws come from one generator in a fixed order, so adding, removing or moving one changes
// the sound of existing tracks from that point on.
Voice voiceFor(const Track &track) {
    Rng rng(track.seed ^ 0xA0D10ULL);
    Voice v;
    v.root = 45 + rng.below(12);
    v.minor = rng.chance(50);
    v.beatsPerSecond = (72 + rng.below(60)) / 60.0;
    static const int progressions[4][4] = {{0, 5, 3, 4}, {0, 3, 4, 4}, {0, 4, 5, 3}, {5, 3, 0, 4}};
    std::copy_n(progressions[rng.below(4)], 4, v.progression);
    v.harmonics = 1 + rng.below(3);
    v.melody = rng.chance(70);
    v.seed = track.seed;
    return v;
}

// MIDI note 69 is 440 Hz and twelve steps double the pitch, so note 57 gives 220 Hz.
double frequency(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

double fraction(double x) {
    return x - std::floor(x);
}

// Keeps no state between calls; envelopes and notes are worked out from the time of sample n
// alone.
qint16 sampleAt(const Voice &v, qint64 n, qint64 total) {
    static const int major[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int minor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int *scale = v.minor ? minor : major;
    const double t = double(n) / sampleRate;
    const double beat = t * v.beatsPerSecond;
    // A bar has four beats. Beat 9 falls in bar 2 with a barPhase of 0.25.
    const int bar = int(beat / 4);
    const double barPhase = fraction(beat / 4);
    const int degree = v.progression[bar % 4];

    // A short fade at each chord change keeps the switch of frequencies from clicking.
    const double barEnvelope = std::min({1.0, barPhase / 0.02, (1.0 - barPhase) / 0.02});
    double pad = 0;
    for (int k = 0; k < 3; ++k) {
        const int d = degree + 2 * k;
        // Steps of two degrees stack a triad, and degrees past the seventh wrap into the next
        // octave: degree 5 with k = 1 gives d = 7, which is scale[0] plus 12.
        const double midi = v.root + scale[d % 7] + 12 * (d / 7);
        const double f = frequency(midi);
        for (int h = 1; h <= v.harmonics; ++h)
            pad += std::sin(twoPi * f * h * t) / (h * h);
    }
    double sample = pad * 0.12 * barEnvelope;
    const double bassF = frequency(v.root - 12 + scale[degree % 7]);
    // The bass is struck anew on each beat and decays to about 5% by its end.
    sample += std::sin(twoPi * bassF * t) * 0.25 * std::exp(-3.0 * fraction(beat)) * barEnvelope;
    if (v.melody) {
        const qint64 step = qint64(beat * 2);
        static const int pentatonic[5] = {0, 2, 4, 7, 9};
        // Seeding by the half-beat step gives all samples of that step the same note, whichever
        // range is being rendered.
        Rng pick(v.seed + quint64(step) * 0x9E37ULL);
        const int note = v.root + 12 + pentatonic[pick.below(5)] + (pick.chance(25) ? 12 : 0);
        const double phase = fraction(beat * 2);
        // Rises over the first 1% of the step, then decays, so notes start and end near silence.
        const double envelope = std::min(1.0, phase / 0.01) * std::exp(-5.0 * phase);
        sample += std::sin(twoPi * frequency(note) * t) * 0.18 * envelope;
    }
    const double end = double(total - n) / sampleRate;
    sample *= std::min({1.0, t / 0.05, end / 0.3});
    // Clamping comes before the cast because the summed voices may exceed 1.0, and 32000 stays
    // within the 16-bit limit of 32767.
    return qint16(std::clamp(sample, -1.0, 1.0) * 32000.0);
}

QByteArray header(qint64 dataBytes) {
    QByteArray h(headerBytes, '\0');
    char *p = h.data();
    auto put32 = [&p](quint32 v, int at) { qToLittleEndian<quint32>(v, p + at); };
    auto put16 = [&p](quint16 v, int at) { qToLittleEndian<quint16>(v, p + at); };
    memcpy(p, "RIFF", 4);
    // RIFF counts the bytes after its first 8: 36 more header bytes plus the samples.
    put32(quint32(36 + dataBytes), 4);
    memcpy(p + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(1, 20); // PCM
    put16(1, 22); // mono
    put32(sampleRate, 24);
    put32(sampleRate * 2, 28);
    put16(2, 32);
    put16(16, 34);
    memcpy(p + 36, "data", 4);
    put32(quint32(dataBytes), 40);
    return h;
}

qint64 sampleCount(const Track &track) {
    return qint64(track.seconds) * sampleRate;
}

} // namespace

qint64 fileSize(const Track &track) {
    return headerBytes + 2 * sampleCount(track);
}

QByteArray bytes(const Track &track, qint64 offset, qint64 length) {
    const qint64 size = fileSize(track);
    if (offset < 0 || offset >= size || length <= 0) return {};
    // Comparing with size - offset avoids adding offset to a huge length, which could overflow.
    length = std::min(length, size - offset);
    QByteArray out;
    out.reserve(length);
    const qint64 total = sampleCount(track);
    if (offset < headerBytes) {
        out += header(2 * total).mid(offset, std::min<qint64>(length, headerBytes - offset));
    }
    // For a range inside the header, dataStart is 0 and dataEnd is at most 0, so no samples are
    // rendered.
    const qint64 dataStart = std::max<qint64>(offset, headerBytes) - headerBytes;
    const qint64 dataEnd = offset + length - headerBytes; // exclusive
    if (dataEnd > dataStart) {
        const Voice voice = voiceFor(track);
        // A range may begin or end in the middle of a sample, so whole samples are rendered and
        // then trimmed. Data bytes 1 and 2 give dataStart 1 and dataEnd 3: samples 0 and 1 make
        // four bytes, and mid(1, 2) keeps the two requested.
        const qint64 first = dataStart / 2;
        const qint64 last = (dataEnd - 1) / 2;
        QByteArray pcm((last - first + 1) * 2, Qt::Uninitialized);
        for (qint64 n = first; n <= last; ++n)
            qToLittleEndian<qint16>(sampleAt(voice, n, total), pcm.data() + 2 * (n - first));
        out += pcm.mid(dataStart - first * 2, dataEnd - dataStart);
    }
    return out;
}

namespace {

qint64 toneSamples(const Tone &tone) {
    // Multiplies in 64 bits before dividing, so only a final fraction of a sample is lost.
    return qint64(tone.ms) * sampleRate / 1000;
}

// The comparison with negative acts as an exclusive or: it swaps the halves, so the wave starts
// low instead of high.
qint16 toneAt(const Tone &tone, qint64 n) {
    const double phase = fraction(double(n) * tone.hz / sampleRate);
    const bool high = (phase < 0.5) != tone.negative;
    return high ? qint16(24000) : qint16(-24000);
}

} // namespace

qint64 fileSize(const Tone &tone) {
    return headerBytes + 2 * toneSamples(tone);
}

// Slices as the Track overload does, including the trimming of half samples, but needs no Voice.
QByteArray bytes(const Tone &tone, qint64 offset, qint64 length) {
    const qint64 size = fileSize(tone);
    if (offset < 0 || offset >= size || length <= 0) return {};
    length = std::min(length, size - offset);
    QByteArray out;
    out.reserve(length);
    if (offset < headerBytes)
        out += header(2 * toneSamples(tone)).mid(offset, std::min<qint64>(length, headerBytes - offset));
    const qint64 dataStart = std::max<qint64>(offset, headerBytes) - headerBytes;
    const qint64 dataEnd = offset + length - headerBytes;
    if (dataEnd > dataStart) {
        const qint64 first = dataStart / 2;
        const qint64 last = (dataEnd - 1) / 2;
        QByteArray pcm((last - first + 1) * 2, Qt::Uninitialized);
        for (qint64 n = first; n <= last; ++n)
            qToLittleEndian<qint16>(toneAt(tone, n), pcm.data() + 2 * (n - first));
        out += pcm.mid(dataStart - first * 2, dataEnd - dataStart);
    }
    return out;
}

} // namespace audio
