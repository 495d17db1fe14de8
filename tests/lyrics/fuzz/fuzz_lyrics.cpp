// libFuzzer entry: any broken property aborts, so the fuzzer keeps the input.

#include "lyricsfuzz.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString broken = lyricsfuzz::check(QByteArrayView(data, qsizetype(size)));
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "lyrics property broken: %s\n", broken.toUtf8().constData());
        std::abort();
    }
    return 0;
}
