// The artwork path's costs: the accent and the backdrop of a 640-pixel cover (the size the
// now-playing page asks for), and what a list row pays when its image is already in memory.
// Prints its figures; run through scripts/bench or directly.

#include "catalog/vaultapi.h"
#include "fakes/fakehttpclient.h"
#include "playback/artwork/artworklook.h"
#include "playback/artwork/imageloader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>

namespace {

const VaultAPI::Endpoints endpoints{
    QStringLiteral("https://rest.test/rest/v1/songs?"), QStringLiteral("https://media.test/"),
    QStringLiteral("https://site.test/_next/image?url="), QStringLiteral("k")};

// A busy cover: a diagonal gradient across hues with a few shapes over it.
QImage cover(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, side, side);
    gradient.setColorAt(0, QColor(220, 60, 40));
    gradient.setColorAt(0.5, QColor(40, 90, 200));
    gradient.setColorAt(1, QColor(240, 200, 60));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor::fromHsvF(i / 12.0, 0.6, 0.8));
        painter.drawEllipse(QPointF(side * (i % 4 + 0.5) / 4, side * (i / 4 + 0.5) / 3), side / 10.0,
                            side / 12.0);
    }
    return image;
}

QByteArray jpeg(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

void BM_AccentOf(benchmark::State &state) {
    const QImage image = cover(640);
    for (auto _ : state)
        benchmark::DoNotOptimize(accentOf(image));
}

void BM_BackdropOf(benchmark::State &state) {
    const QImage image = cover(640);
    for (auto _ : state)
        benchmark::DoNotOptimize(backdropOf(image));
}

Song songWithImage() {
    Song song;
    song.setId(1);
    song.setCat(QStringLiteral("misc"));
    song.setImg(QStringLiteral("images/cover.jpg"));
    return song;
}

// A loader over a fake transport that serves one 640-pixel cover, with that cover already
// loaded once.
struct WarmLoader {
    QByteArray body = jpeg(cover(640));
    fakes::FakeHttpClient http{
        [this](const net::Request &) { return fakes::FakeHttpClient::response(200, body); }};
    ImageLoader loader{http, endpoints};
    Song song = songWithImage();
    bool ready = QCoro::waitFor(loader.loadImage(song, 640)).has_value();
};

// A row asking for an image already in memory, as ArtworkView does before it loads.
void BM_CachedImageHit(benchmark::State &state) {
    WarmLoader warm;
    if (!warm.ready) state.SkipWithError("cover did not load");
    for (auto _ : state)
        benchmark::DoNotOptimize(warm.loader.cachedImage(warm.song, 640));
}

// The same hit through the asynchronous path the player and the image provider take.
void BM_LoadImageHit(benchmark::State &state) {
    WarmLoader warm;
    if (!warm.ready) state.SkipWithError("cover did not load");
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(warm.loader.loadImage(warm.song, 640)));
    if (warm.http.requests().size() != 1) state.SkipWithError("a hit went to the network");
}

// For comparison: the miss a hit saves, decoding the 640-pixel JPEG.
void BM_DecodeCover(benchmark::State &state) {
    const QByteArray body = jpeg(cover(640));
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageLoader::decode(body));
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("accentOf_640px_cover", BM_AccentOf)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("backdropOf_640px_cover", BM_BackdropOf)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("cachedImage_hit", BM_CachedImageHit)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("loadImage_hit", BM_LoadImageHit)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("decode_640px_jpeg", BM_DecodeCover)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
