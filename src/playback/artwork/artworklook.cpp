/*
 * Computes an artwork's two accent colours and its blurred backdrop from the pixels. accentOf
 * shrinks the image to a small square and averages its vivid pixels, then builds both colours
 * through colorFromHsv. backdropOf scales, recolours and blurs a copy, working in premultiplied
 * RGBA floats between two 8-bit images. prepareArtwork loads the image first and passes it to
 * lookOf, which runs both computations in one thread pool job.
 */
#include "playback/artwork/artworklook.h"

#include "playback/artwork/imageloader.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int sampleSide = 40;
constexpr int backdropSide = 320;
constexpr float backdropSaturation = 1.9f;
constexpr float backdropBrightness = -0.08f;
// In pixels of the scaled backdrop, so the blur looks equally strong whatever the size of the
// source.
constexpr double blurRadius = 28.0;

// Wraps a hue into one turn: 1.04 gives 0.04 and -0.25 gives 0.75.
double fraction(double x) {
    const double f = x - std::trunc(x);
    return f < 0 ? f + 1 : f;
}

// Separable Gaussian with the radius as its standard deviation, cut off at three of them.
std::vector<float> gaussianHalfKernel() {
    // Radius 28 gives a reach of 84, so 85 weights: the centre and one side. The other side
    // mirrors it, hence the doubled terms in the sum. Dividing by that sum makes the full kernel
    // add up to 1, which keeps flat areas at their brightness.
    const int reach = int(std::ceil(3 * blurRadius));
    std::vector<float> k(reach + 1);
    double sum = 0;
    for (int i = 0; i <= reach; ++i) {
        k[i] = float(std::exp(-(i * i) / (2 * blurRadius * blurRadius)));
        sum += i == 0 ? k[i] : 2 * k[i];
    }
    for (float &v : k)
        v = float(v / sum);
    return k;
}

// Blurs interleaved RGBA floats in place; samples beyond an edge repeat the edge pixel.
void blur(std::vector<float> &px, int width, int height) {
    static const std::vector<float> k = gaussianHalfKernel();
    const int reach = int(k.size()) - 1;

    // The row is copied with its edge pixels repeated on both sides, so the inner loops need no
    // bounds checks and the result can go straight back into px. Width and height must be at least
    // 1.
    std::vector<float> padded(size_t(width + 2 * reach) * 4);
    std::vector<float> row(size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        float *line = px.data() + size_t(y) * width * 4;
        for (int x = -reach; x < width + reach; ++x) {
            const float *src = line + size_t(std::clamp(x, 0, width - 1)) * 4;
            std::copy(src, src + 4, padded.begin() + size_t(x + reach) * 4);
        }
        const float *centre = padded.data() + size_t(reach) * 4;
        const int n = width * 4;
        for (int i = 0; i < n; ++i)
            row[i] = k[0] * centre[i];
        for (int j = 1; j <= reach; ++j) {
            const float w = k[j];
            const float *left = centre - j * 4;
            const float *right = centre + j * 4;
            for (int i = 0; i < n; ++i)
                row[i] += w * (left[i] + right[i]);
        }
        std::copy(row.begin(), row.end(), line);
    }

    const size_t stride = size_t(width) * 4;
    // The vertical pass needs a separate output, because later rows still read the unblurred
    // values of earlier ones. Here the row index is clamped instead of padding the data.
    std::vector<float> out(px.size());
    for (int y = 0; y < height; ++y) {
        float *dst = out.data() + y * stride;
        const float *mid = px.data() + y * stride;
        for (size_t i = 0; i < stride; ++i)
            dst[i] = k[0] * mid[i];
        for (int j = 1; j <= reach; ++j) {
            const float w = k[j];
            const float *up = px.data() + size_t(std::max(y - j, 0)) * stride;
            const float *down = px.data() + size_t(std::min(y + j, height - 1)) * stride;
            for (size_t i = 0; i < stride; ++i)
                dst[i] += w * (up[i] + down[i]);
        }
    }
    px.swap(out);
}

quint8 toByte(float v) {
    return quint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

} // namespace

QColor colorFromHsv(double h, double s, double v) {
    const double scaled = h * 6;
    // The whole part picks the sector and f is the position within it. Hues outside 0-1 wrap: 1.0
    // lands in sector 0 again, and -0.1 gives i = -1, sector 5.
    const int i = int(std::floor(scaled));
    const double f = scaled - i;
    const double p = v * (1 - s);
    const double q = v * (1 - f * s);
    const double t = v * (1 - (1 - f) * s);
    double r = v, g = t, b = p;
    switch (((i % 6) + 6) % 6) {
    case 0:
        r = v, g = t, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    case 5:
        r = v, g = p, b = q;
        break;
    }
    return QColor::fromRgbF(float(r), float(g), float(b));
}

Accent accentOf(const QImage &image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return defaultAccent;
    // Premultiplied samples make nearly transparent pixels dark, so the brightness test below
    // drops them.
    const QImage sample =
        image.scaled(sampleSide, sampleSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (sample.isNull() || sample.size() != QSize(sampleSide, sampleSide)) return defaultAccent;

    double H = 0.68, S = 0.18, V = 0.72;
    double x = 0, y = 0, sv = 0, ss = 0, w = 0;
    for (int row = 0; row < sampleSide; ++row) {
        const uchar *p = sample.constScanLine(row);
        for (int col = 0; col < sampleSide; ++col, p += 4) {
            const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
            const double mx = std::max({r, g, b});
            if (mx < 0.12) continue;
            const double mn = std::min({r, g, b});
            const double d = mx - mn;
            const double s = mx == 0 ? 0 : d / mx;
            if (s < 0.18) continue;
            double h = 0;
            if (d != 0) {
                if (mx == r)
                    h = std::fmod((g - b) / d, 6.0);
                else if (mx == g)
                    h = (b - r) / d + 2;
                else
                    h = (r - g) / d + 4;
                h /= 6;
                // Hues just below red come out negative: r 1, g 0.2, b 0.6 gives -0.5 / 6, which
                // becomes about 0.917.
                if (h < 0) h += 1;
            }
            // Saturation counts more than brightness: at mx 0.8, a pixel with s 1 weighs 0.8 and
            // one with s 0.25 only 0.1.
            const double k = mx * std::pow(s, 1.5);
            const double angle = 2 * std::numbers::pi * h;
            // Hue is a circle, so it is averaged as a vector: equal weights at 0.95 and 0.05 meet
            // at 0, where a plain mean would give 0.5.
            y += k * std::sin(angle);
            x += k * std::cos(angle);
            sv += mx * k;
            ss += s * k;
            w += k;
        }
    }
    // One fully bright, fully saturated sample is enough to reach this weight; below it the preset
    // H, S and V stand, which also avoids dividing by zero.
    if (w >= 1) {
        H = fraction(std::atan2(y, x) / (2 * std::numbers::pi));
        V = std::min(std::max(sv / w * 0.92, 0.5), 0.7);
        S = std::min(std::max(ss / w * 1.05, 0.5), 0.78);
    }
    // The second colour sits 0.08 further round the hue circle. From the presets it gets hue 0.76,
    // saturation 0.4 (raised from 0.153) and value 0.792.
    return {colorFromHsv(H, S, V),
            colorFromHsv(fraction(H + 0.08), std::max(S * 0.85, 0.4), std::min(V * 1.1, 0.8))};
}

std::optional<QImage> backdropOf(const QImage &image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    const double w = image.width(), h = image.height();
    // A 1000 by 500 cover becomes 320 by 160; the floor of 1 keeps a very thin image from losing
    // its short side.
    const QSize target = w >= h ? QSize(backdropSide, std::max(1, int(std::lround(h * backdropSide / w))))
                                : QSize(std::max(1, int(std::lround(w * backdropSide / h))), backdropSide);
    const QImage scaled = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (scaled.isNull() || scaled.size() != target) return std::nullopt;

    const int width = target.width(), height = target.height();
    std::vector<float> px(size_t(width) * height * 4);
    for (int row = 0; row < height; ++row) {
        const uchar *p = scaled.constScanLine(row);
        float *out = px.data() + size_t(row) * width * 4;
        for (int col = 0; col < width; ++col, p += 4, out += 4) {
            const float a = p[3] / 255.0f;
            // Colour controls work on straight colour; the blur on premultiplied.
            float c[3] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
            if (a > 0)
                for (float &v : c)
                    v /= a;
            // The weights add up to 1, so greys stay grey and only darken: 0.5 becomes 0.42. A
            // channel at 0.6 over luma 0.4 is pushed to 0.7.
            const float luma = 0.2125f * c[0] + 0.7154f * c[1] + 0.0721f * c[2];
            for (int i = 0; i < 3; ++i)
                out[i] =
                    std::clamp(luma + backdropSaturation * (c[i] - luma) + backdropBrightness, 0.0f, 1.0f) *
                    a;
            out[3] = a;
        }
    }

    blur(px, width, height);

    QImage result(target, QImage::Format_RGBA8888_Premultiplied);
    if (result.isNull()) return std::nullopt;
    for (int row = 0; row < height; ++row) {
        uchar *p = result.scanLine(row);
        const float *in = px.data() + size_t(row) * width * 4;
        for (int col = 0; col < width; ++col, p += 4, in += 4) {
            const quint8 a = toByte(in[3]);
            // A premultiplied colour must not exceed its alpha; the min holds that against
            // rounding in the float arithmetic.
            for (int i = 0; i < 3; ++i)
                p[i] = std::min(toByte(in[i]), a);
            p[3] = a;
        }
    }
    return result;
}

QCoro::Task<ArtworkLook> lookOf(QImage image) {
    // Awaited into a local before returning: the optimised build destroyed the picture twice
    // when the await stood in the co_return itself.
    auto working = QtConcurrent::run([image] { return ArtworkLook{accentOf(image), backdropOf(image)}; });
    ArtworkLook look = co_await working;
    co_return look;
}

QCoro::Task<ArtworkResult> prepareArtwork(ImageLoader &loader, Song song, int size) {
    ArtworkResult result;
    result.image = co_await loader.loadImage(std::move(song), size);
    if (!result.image) co_return result;
    // lookOf takes its own copy of the image, so result keeps the original to return.
    ArtworkLook look = co_await lookOf(*result.image);
    result.accent = look.accent;
    result.backdrop = std::move(look.backdrop);
    co_return result;
}
