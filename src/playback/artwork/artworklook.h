#pragma once

// What the player derives from a song's artwork: the accent colours and the blurred backdrop.
// accentOf and backdropOf are pure and safe on any thread; the tasks below run them off the
// main thread.

#include "catalog/song.h"
#include "playback/artwork/accent.h"

#include <QImage>
#include <optional>

#include <QCoro/QCoroTask>

class ImageLoader;

// A hue-weighted mean of the cover's vivid pixels, clamped to a readable range. A cover
// without vivid pixels gives a muted blue-grey; an image without pixels gives defaultAccent.
Accent accentOf(const QImage &image);

// The cover at 320 pixels on its longer side, more saturated, a little darker and heavily
// blurred. Nothing for an image without pixels.
std::optional<QImage> backdropOf(const QImage &image);

// HSV (each 0-1) to RGB by the six-sector rule.
QColor colorFromHsv(double h, double s, double v);

struct ArtworkLook {
    Accent accent = defaultAccent;
    std::optional<QImage> backdrop;
};

// accentOf and backdropOf of one image, computed on the thread pool.
QCoro::Task<ArtworkLook> lookOf(QImage image);

struct ArtworkResult {
    std::optional<QImage> image;
    Accent accent = defaultAccent;
    std::optional<QImage> backdrop;
};

// The song's artwork at the given proxy width and its look. Without an image the accent is
// defaultAccent and there is no backdrop. The caller checks that the song is still current.
QCoro::Task<ArtworkResult> prepareArtwork(ImageLoader &loader, Song song, int size = 640);
