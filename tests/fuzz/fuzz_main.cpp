// libFuzzer entry of one reader (AURELIN_FUZZ_TARGET): any broken property aborts, so the
// fuzzer keeps the input.

#include "readersfuzz.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // Timers and object life need an application object; it lives for the whole run.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const readersfuzz::Check check = readersfuzz::checkNamed(AURELIN_FUZZ_TARGET);
    if (!check) std::abort();
    const QString broken = check(QByteArrayView(data, qsizetype(size)));
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "%s property broken: %s\n", AURELIN_FUZZ_TARGET, broken.toUtf8().constData());
        std::abort();
    }
    return 0;
}
