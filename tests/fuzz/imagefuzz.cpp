// Image data as the archive's image host or its resizing proxy might send it, through the
// image loader's own fetch, decode on the pool, reduction and cache, and through the accent
// colours the player takes from a cover.

#include "fuzzsupport.h"
#include "playback/artwork/artworklook.h"
#include "playback/artwork/imageloader.h"

#include <QBuffer>
#include <QCoro/QCoroTimer>
#include <QCoroTask>
#include <QImageReader>
#include <QThreadPool>
#include <cmath>

namespace readersfuzz {
namespace {

// The bytes read into a picture of their declared size already filled with fill: where a reader
// leaves pixels unwritten (a file cut short), the fill shows through.
QImage readOver(const QByteArray &body, uint fill) {
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    if (size.isValid() && !size.isEmpty() && format != QImage::Format_Invalid &&
        double(size.width()) * size.height() * QImage::toPixelFormat(format).bitsPerPixel() / 8 <=
            double(QImageReader::allocationLimit()) * 1024 * 1024) {
        image = QImage(size, format);
        if (!image.isNull()) image.fill(fill);
    }
    if (!reader.read(&image)) return {};
    return image;
}

QString fail(const char *what) {
    return QString::fromLatin1(what);
}

// Answers every fetch with the same body, and counts them.
class ImageHost : public net::HttpClient {
public:
    explicit ImageHost(QByteArray body) : m_body(std::move(body)) {}
    int sent = 0;
    QCoro::Task<net::Result> send(net::Request) override {
        ++sent;
        // On a later turn of the event loop, as a network answers: never inside the call, which
        // would end a fetch before a second view could ask for the same image.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        net::Response response;
        response.status = 200;
        response.body = m_body;
        co_return response;
    }

private:
    QByteArray m_body;
};

bool within(double value, double low, double high) {
    return std::isfinite(value) && value >= low - 0.01 && value <= high + 0.01;
}

// Both accent colours stay in the range that reads on the dark surfaces.
bool readable(const Accent &accent) {
    return accent.a.isValid() && accent.b.isValid() && within(accent.a.valueF(), 0.5, 0.72) &&
           within(accent.a.hsvSaturationF(), 0.18, 0.78) && within(accent.b.valueF(), 0.55, 0.8) &&
           within(accent.b.hsvSaturationF(), 0.4, 0.67);
}

} // namespace

QString imageData(QByteArrayView data) {
    // The decodes run on the pool. Its threads stay for the whole run: the leak check stops
    // every thread to scan it, and crashed on threads that were ending meanwhile.
    static const bool keptThreads = [] {
        QThreadPool::globalInstance()->setExpiryTimeout(-1);
        return true;
    }();
    Q_UNUSED(keptThreads);
    const QByteArray body = data.toByteArray();
    ImageHost host(body);
    ImageLoader loader(host, VaultAPI::Endpoints{});
    const QUrl url(QStringLiteral("https://images.test/_next/image?url=cover.jpg&w=640"));

    // Two views asking at once share one fetch.
    auto first = loader.image(url);
    auto second = loader.image(url);
    const std::optional<QImage> image = QCoro::waitFor(std::move(first));
    const std::optional<QImage> same = QCoro::waitFor(std::move(second));
    QThreadPool::globalInstance()->waitForDone();
    reached(image.has_value());
    if (host.sent != 1) return fail("two callers at once fetched twice");
    if (image.has_value() != same.has_value() || (image && *image != *same))
        return fail("two callers of one fetch got different images");

    // What the bytes are, read directly.
    const QImage plain = QImage::fromData(body);
    if (image.has_value() == plain.isNull()) return fail("the loader and the bytes disagree whether it is an image");
    if (!image) {
        // Nothing is kept of a body that is no image: the next view fetches again.
        if (loader.cache().count() != 0) return fail("a body that is no image was cached");
        auto retry = loader.image(url);
        if (QCoro::waitFor(std::move(retry)) || host.sent != 2) return fail("a refused body was served again");
        return {};
    }

    if (image->isNull() || image->width() <= 0 || image->height() <= 0) return fail("an empty image handed out");
    if (plain.width() > ImageLoader::largeWidth) {
        const double height = double(plain.height()) * ImageLoader::thumbnailWidth / plain.width();
        if (image->width() != ImageLoader::thumbnailWidth || std::abs(image->height() - std::max(height, 1.0)) > 1)
            return fail("a large image reduced to the wrong size");
    } else if (image->size() != plain.size()) {
        return fail("an image of a usual size changed its size on its way");
    }
    // The same bytes are the same picture, however often they are read: nothing of what a cut
    // short file lacks is left to chance (the memory's old contents), and the loader hands on
    // what it read.
    const std::optional<QImage> read = ImageLoader::decode(body), reread = ImageLoader::decode(body);
    if (!read || !reread || *read != *reread) return fail("the same bytes read as two different pictures");
    if (*image != *read) return fail("an image changed on its way through the loader");
    // What a reader leaves unwritten is black, never the memory's old contents.
    if (plain.width() <= ImageLoader::largeWidth) {
        const QImage overBlack = readOver(body, 0), overWhite = readOver(body, 0xffffffffu);
        if (!overBlack.isNull() && overBlack.size() == read->size() && overBlack != overWhite &&
            *read != overBlack)
            return fail("pixels a cut-short file lacks were handed out as they lay in memory");
    }

    const qsizetype cost = qsizetype(image->width()) * image->height() * 4;
    if (loader.cache().count() != (cost <= ImageLoader::cacheBytes ? 1 : 0))
        return fail("the cache did not keep exactly what fits");
    if (loader.cache().totalCost() > ImageLoader::cacheBytes) return fail("the cache grew past its bound");
    auto again = loader.image(url);
    const auto cached = QCoro::waitFor(std::move(again));
    if (!cached || *cached != *image) return fail("the same address gave another image");
    if (cost <= ImageLoader::cacheBytes && host.sent != 1) return fail("a cached image was fetched again");

    if (!readable(accentOf(*image))) return fail("accent colours out of their range");
    return {};
}

} // namespace readersfuzz
