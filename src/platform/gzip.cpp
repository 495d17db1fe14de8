/*
 * Inflates a gzip body held in memory into a single buffer that doubles as it fills, up to a limit
 * set by the compressed size. One zlib stream serves all members in turn, and the result is handed
 * out only if the last member ends exactly where the input does.
 */
#include "platform/gzip.h"

#include <algorithm>
#include <zlib.h>

namespace gzip {

namespace {

constexpr qsizetype freeGrowth = 10 * 1024 * 1024;
constexpr qsizetype growthRatio = 40;

} // namespace

bool isCompressed(QByteArrayView bytes) {
    return bytes.size() >= 2 && uchar(bytes[0]) == 0x1f && uchar(bytes[1]) == 0x8b;
}

std::optional<QByteArray> inflate(QByteArrayView compressed) {
    if (!isCompressed(compressed)) return std::nullopt;
    // The larger bound wins: a 100 KiB body may still grow to 10 MiB, while a 1 MiB body may reach
    // 40 MiB.
    const qsizetype limit = std::max(freeGrowth, compressed.size() * growthRatio);
    z_stream stream{};
    // 15 is the largest window; adding 16 makes zlib accept the gzip wrapper only.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return std::nullopt;
    QByteArray out;
    out.resize(std::min(limit, std::max<qsizetype>(compressed.size() * 8, 64 * 1024)));
    auto *next = reinterpret_cast<const Bytef *>(compressed.data());
    qsizetype left = compressed.size();
    qsizetype written = 0;
    bool ok = false;
    for (;;) {
        if (written == out.size()) {
            if (out.size() >= limit) break;
            out.resize(std::min(limit, out.size() * 2));
        }
        stream.next_in = const_cast<Bytef *>(next);
        // zlib counts in 32 bits, so larger buffers go through in pieces of at most 1 GiB.
        stream.avail_in = uInt(std::min<qsizetype>(left, 1 << 30));
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + written);
        stream.avail_out = uInt(std::min<qsizetype>(out.size() - written, 1 << 30));
        const uInt inBefore = stream.avail_in;
        const uInt outBefore = stream.avail_out;
        const int result = ::inflate(&stream, Z_NO_FLUSH);
        next += inBefore - stream.avail_in;
        left -= inBefore - stream.avail_in;
        written += outBefore - stream.avail_out;
        if (result == Z_STREAM_END) {
            // Members may follow one another; whatever follows must be one too.
            if (left == 0) {
                ok = true;
                break;
            }
            // The reset readies the stream for the next member, whose output continues at written.
            if (!isCompressed(QByteArrayView(reinterpret_cast<const char *>(next), left)) ||
                inflateReset(&stream) != Z_OK)
                break;
            continue;
        }
        // Z_BUF_ERROR means no progress was possible; with the output full, the next round makes
        // room and goes on.
        if (result != Z_OK && result != Z_BUF_ERROR) break;
        // Out of input before the member ended: cut short.
        if (result == Z_BUF_ERROR && stream.avail_out > 0) break;
        if (left == 0 && stream.avail_out > 0) break;
    }
    inflateEnd(&stream);
    if (!ok) return std::nullopt;
    out.truncate(written);
    return out;
}

} // namespace gzip
