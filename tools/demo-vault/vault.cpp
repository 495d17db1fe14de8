/*
 * Answers a request by its path: the table, generated audio, pictures, or resized pictures. Audio
 * is described by a size and a function that produces any stretch of bytes, so a range can be
 * served without building the whole file. Pictures come from one lookup that both the direct route
 * and the resizing route use, and both share a cache of encoded bytes. The configured latency is
 * put on table answers only.
 */
#include "vault.h"

#include "audio.h"
#include "catalog/vaultprofile.h"
#include "covers.h"
#include "platform/files.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

// "bytes=a-b", "bytes=a-" or "bytes=-n" against a size; nothing for a header to ignore,
// {-1,-1} for one that cannot be satisfied.
std::optional<QPair<qint64, qint64>> byteRange(const QByteArray &header, qint64 size) {
    // A list of several ranges is ignored like a malformed header, so the caller sends the whole
    // file.
    if (!header.startsWith("bytes=") || header.contains(',')) return std::nullopt;
    const QByteArray spec = header.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0) return std::nullopt;
    bool okA = true, okB = true;
    const QByteArray left = spec.left(dash), right = spec.mid(dash + 1);
    // -1 marks a side left out. The split is at the first dash, so the left number itself cannot
    // be negative.
    const qint64 a = left.isEmpty() ? -1 : left.toLongLong(&okA);
    const qint64 b = right.isEmpty() ? -1 : right.toLongLong(&okB);
    if (!okA || !okB || (a < 0 && b < 0)) return std::nullopt;
    // With size 1000, "bytes=-200" gives 800 to 999, and "bytes=-5000" is clamped to 0 to 999.
    if (a < 0) { // the last b bytes
        if (b == 0) return QPair<qint64, qint64>(-1, -1);
        return QPair<qint64, qint64>(std::max<qint64>(0, size - b), size - 1);
    }
    // A reversed range such as "bytes=9-5" counts as malformed and is ignored, whereas a start
    // past the end is refused below.
    if (b >= 0 && b < a) return std::nullopt;
    if (a >= size) return QPair<qint64, qint64>(-1, -1);
    // Both ends are inclusive: with size 1000, "bytes=900-2000" gives 900 to 999.
    return QPair<qint64, qint64>(a, b < 0 ? size - 1 : std::min(b, size - 1));
}

bool isLoopback(const QString &host) {
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
           host == QLatin1String("::1");
}

} // namespace

// The table keeps a reference to m_catalog, so the catalog must stay declared before it in the
// class. The profile is also held by reference and must outlive this object. The cache budget is
// 65536 KiB, or 64 MiB.
DemoVault::DemoVault(const VaultProfile &profile, int tracks, quint64 seed)
    : m_profile(profile), m_catalog(profile, tracks, seed), m_rest(m_catalog, profile.archiveKey),
      m_encoded(64 * 1024) {}

HttpResponse DemoVault::handle(const HttpRequest &request) {
    // Decoding comes first so that the prefixes and patterns below see plain characters, for
    // example a space instead of %20.
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path));
    if (path.startsWith(QLatin1String("/rest/"))) {
        HttpResponse response = path == QLatin1String("/rest/v1/songs")
                                    ? m_rest.handle(request)
                                    : HttpResponse::error(404, "42P01", QStringLiteral("no such table"));
        // The delay travels with the response instead of blocking here, and it covers the 404 for
        // an unknown table too.
        response.delayMs = m_latencyMs;
        return response;
    }
    if (path.startsWith(QLatin1String("/songs/"))) return audio(path.mid(7), request);
    if (path == QLatin1String("/_next/image")) return proxy(request);
    if (path.startsWith(QLatin1String("/images/")) || path.startsWith(QLatin1String("/playlist-covers/")) ||
        path.startsWith(QLatin1String("/liked-songs/")))
        return image(path);
    if (path == QLatin1String("/")) return HttpResponse::plain(200, "demo vault\n");
    return HttpResponse::plain(404, "not found\n");
}

HttpResponse DemoVault::audio(const QString &path, const HttpRequest &request) const {
    // The id is the run of digits after an optional word and dash: "tracks/live-12 Title.wav"
    // gives 12.
    static const QRegularExpression name(QStringLiteral("^/*tracks/(?:[A-Za-z]+-)?(\\d+)(?:[ .][^/]*)?$"));
    // Test tones for measuring what a player puts between two songs: tones/<hz>hz-<ms>ms.wav,
    // with "-neg" before ".wav" for one that starts below zero.
    static const QRegularExpression toneName(
        QStringLiteral("^/*tones/(\\d{1,5})hz-(\\d{1,6})ms(-neg)?\\.wav$"));
    qint64 size = 0;
    std::function<QByteArray(qint64, qint64)> bytesAt;
    if (const auto tone = toneName.match(path); tone.hasMatch()) {
        const audio::Tone t{tone.captured(1).toInt(), tone.captured(2).toInt(), tone.hasCaptured(3)};
        // The digit limits in the pattern keep both numbers within an int but let zero through, so
        // zero is turned away here.
        if (t.hz <= 0 || t.ms <= 0) return HttpResponse::plain(404, "not found\n");
        size = audio::fileSize(t);
        bytesAt = [t](qint64 offset, qint64 length) { return audio::bytes(t, offset, length); };
    } else {
        const auto match = name.match(path);
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        // A name without a dot is accepted as WAV; any other extension gives 404 even when the id
        // exists.
        const bool wav = dot < 0 || path.mid(dot).compare(QLatin1String(".wav"), Qt::CaseInsensitive) == 0;
        const Track *track =
            match.hasMatch() && wav ? m_catalog.byId(match.captured(1).toLongLong()) : nullptr;
        if (!track) return HttpResponse::plain(404, "not found\n");
        size = audio::fileSize(*track);
        // The track is captured by value because the function outlives this call inside the
        // response.
        bytesAt = [copy = *track](qint64 offset, qint64 length) {
            return audio::bytes(copy, offset, length);
        };
    }

    HttpResponse r;
    r.header("Content-Type", "audio/wav").header("Accept-Ranges", "bytes");
    qint64 first = 0, last = size - 1;
    if (request.hasHeader("range")) {
        if (const auto range = byteRange(request.header("range"), size)) {
            // A negative start is byteRange's mark for a range that cannot be satisfied; the
            // answer carries the total size so the client can correct its request.
            if (range->first < 0) {
                HttpResponse refused = HttpResponse::plain(416, "range not satisfiable\n");
                return refused.header("Accept-Ranges", "bytes")
                    .header("Content-Range", "bytes */" + QByteArray::number(size));
            }
            first = range->first;
            last = range->second;
            r.status = 206;
            r.header("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) +
                                          '/' + QByteArray::number(size));
        }
    }
    r.streamSize = last - first + 1;
    // Stream offsets count from the start of the range: with first at 900, offset 10 reads byte
    // 910 of the file.
    r.stream = [bytesAt, first](qint64 offset, qint64 length) { return bytesAt(first + offset, length); };
    return r;
}

// Returns the decoded picture and fills in its encoded form. The out parameters can already be
// written when nothing is returned, as with an era file that does not decode, so callers must test
// the result first.
std::optional<QImage> DemoVault::picture(const QString &path, QByteArray *format, QByteArray *bytes) {
    static const QRegularExpression era(QStringLiteral("^/images/eras/([a-z0-9-]+)\\.jpg$"));
    static const QRegularExpression cover(
        QStringLiteral("^/(?:images|playlist-covers|liked-songs)/(?:[^/]+/)*(\\d+)\\.(jpe?g|png)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = era.match(path); m.hasMatch()) {
        const QString file = m_profile.eraCoverPath(m.captured(1));
        const auto data = file.isEmpty() ? std::nullopt : files::read(file);
        if (!data) return std::nullopt;
        *format = "jpg";
        *bytes = *data;
        QImage image = QImage::fromData(*data);
        return image.isNull() ? std::nullopt : std::optional<QImage>(image);
    }
    const auto m = cover.match(path);
    const Track *track = m.hasMatch() ? m_catalog.byId(m.captured(1).toLongLong()) : nullptr;
    if (!track) return std::nullopt;
    *format = m.captured(2).toLower() == QLatin1String("png") ? "png" : "jpg";
    // The key ignores the folder, so the same id under different folders shares an entry, as do
    // "jpg" and "jpeg".
    const QString key = QString::number(track->id) + QLatin1Char('.') + QString::fromLatin1(*format);
    // The cache holds only encoded bytes, so the picture is drawn even on a hit; callers that
    // resize need the image itself.
    QImage image = covers::draw(*track);
    if (const QByteArray *cached = m_encoded.object(key)) {
        *bytes = *cached;
    } else {
        *bytes = covers::encode(image, *format, 85);
        // QCache takes ownership of the new array and may delete it at once if it exceeds the
        // budget. The added 1 keeps small pictures from costing nothing: 10000 bytes cost 10.
        m_encoded.insert(key, new QByteArray(*bytes), int(bytes->size() / 1024) + 1);
    }
    return image;
}

HttpResponse DemoVault::image(const QString &path) {
    QByteArray format, bytes;
    if (!picture(path, &format, &bytes) || bytes.isEmpty()) return HttpResponse::plain(404, "not found\n");
    HttpResponse r;
    r.body = bytes;
    r.header("Content-Type", format == "png" ? "image/png" : "image/jpeg");
    return r;
}

HttpResponse DemoVault::proxy(const HttpRequest &request) {
    const QUrlQuery query(QString::fromUtf8(request.query));
    const QUrl url(query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded), QUrl::StrictMode);
    // The width is required, so its flag starts false; quality is optional and falls back to 75,
    // so its flag starts true.
    bool okWidth = false, okQuality = true;
    const int width = query.queryItemValue(QStringLiteral("w")).toInt(&okWidth);
    const int quality = query.hasQueryItem(QStringLiteral("q"))
                            ? query.queryItemValue(QStringLiteral("q")).toInt(&okQuality)
                            : 75;
    if (!url.isValid() || !url.scheme().startsWith(QLatin1String("http")) || !okWidth || width < 1 ||
        width > 4096 || !okQuality || quality < 1 || quality > 100)
        return HttpResponse::plain(400,
                                   "\"url\", \"w\" and \"q\" must be an address, a width and a quality\n");
    // Only the path of the address is used afterwards, and the picture is looked up in this
    // process without a second request.
    if (!isLoopback(url.host())) return HttpResponse::plain(400, "\"url\" must be on this host\n");

    QByteArray format, original;
    const auto picture_ = picture(url.path(), &format, &original);
    if (!picture_) return HttpResponse::plain(404, "not found\n");
    const QString key =
        url.path() + QLatin1Char('@') + QString::number(width) + QLatin1Char('q') + QString::number(quality);
    QByteArray bytes;
    // This lookup must follow picture(), which can insert into the same cache and evict entries,
    // leaving an earlier pointer dangling. Keys here begin with a slash, as in
    // "/images/12.jpg@640q75", so they never meet the id keys used there.
    if (const QByteArray *cached = m_encoded.object(key)) {
        bytes = *cached;
    } else {
        // The height follows from the width to keep the proportions, and a width above the
        // original enlarges the picture.
        bytes = covers::encode(picture_->scaledToWidth(width, Qt::SmoothTransformation), format, quality);
        m_encoded.insert(key, new QByteArray(bytes), int(bytes.size() / 1024) + 1);
    }
    HttpResponse r;
    r.body = bytes;
    r.header("Content-Type", format == "png" ? "image/png" : "image/jpeg");
    return r;
}
