#pragma once

// Audio captured to a file instead of a sound device: libmpv's file output writes every sample
// it would have played, back to back, so what lies between the last sample of one song and the
// first of the next can be counted exactly. Meant for the demo vault's square-wave tones, whose
// every sample is loud.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtEndian>
#include <cstdlib>

namespace pcm {

constexpr int rate = 22050;
// Samples quieter than this are silence; the tones swing between about ±24000.
constexpr int loud = 12000;

// mpv options for the "pcm" output writing raw 16-bit mono at the tones' own rate to file.
inline QList<QPair<QByteArray, QByteArray>> captureTo(const QString &file) {
    return {{"ao-pcm-file", file.toUtf8()},
            {"ao-pcm-waveheader", "no"},
            {"audio-format", "s16"},
            {"audio-channels", "mono"},
            {"audio-samplerate", QByteArray::number(rate)}};
}

struct Capture {
    qint64 sound = 0;          // samples from the first loud one to the last loud one
    qint64 longestSilence = 0; // the longest run of quiet samples in between
    int silences = 0;          // how many such runs there are
};

inline Capture measure(const QByteArray &raw) {
    const qint64 n = raw.size() / 2;
    auto at = [&raw](qint64 i) { return std::abs(int(qFromLittleEndian<qint16>(raw.constData() + 2 * i))); };
    qint64 first = 0;
    while (first < n && at(first) < loud)
        ++first;
    qint64 last = n - 1;
    while (last >= first && at(last) < loud)
        --last;
    Capture c;
    if (first > last) return c;
    c.sound = last - first + 1;
    qint64 run = 0;
    for (qint64 i = first; i <= last; ++i) {
        if (at(i) < loud) {
            if (run++ == 0) ++c.silences;
            c.longestSilence = std::max(c.longestSilence, run);
        } else {
            run = 0;
        }
    }
    return c;
}

// How many half-waves of a square tone of this frequency the capture holds: runs of loud samples
// of one sign whose length is that of half a period (give or take a sample). Tells which tones
// played, whatever else played around them.
inline int halfWaves(const QByteArray &raw, int hz) {
    const qint64 n = raw.size() / 2;
    const double half = double(rate) / (2.0 * hz);
    int found = 0;
    qint64 run = 0;
    int sign = 0;
    for (qint64 i = 0; i <= n; ++i) {
        const int x = i < n ? int(qFromLittleEndian<qint16>(raw.constData() + 2 * i)) : 0;
        const int s = x >= loud ? 1 : (x <= -loud ? -1 : 0);
        if (s != 0 && s == sign) {
            ++run;
            continue;
        }
        if (sign != 0 && std::abs(double(run) - half) <= 1.0) ++found;
        sign = s;
        run = s != 0 ? 1 : 0;
    }
    return found;
}

inline double ms(qint64 samples) {
    return double(samples) * 1000.0 / rate;
}

} // namespace pcm
