#pragma once

// Per-track cover art, drawn from the track's seed. Needs a QGuiApplication.

#include <QByteArray>
#include <QImage>

struct Track;

namespace covers {

constexpr int nativeSize = 600;

QImage draw(const Track &track);
// "jpg" (quality 1-100) or "png"; empty on failure.
QByteArray encode(const QImage &image, const QByteArray &format, int quality);

} // namespace covers
