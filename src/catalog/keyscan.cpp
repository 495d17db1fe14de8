#include "catalog/keyscan.h"

#include <cstring>
#include <immintrin.h>

namespace {

// Thirty-two candidate positions at a time: those whose first and last bytes both match are
// compared in full; the last few positions go to the narrower scan.
__attribute__((target("avx2"))) const char *findAvx2(const char *at, const char *end,
                                                     std::string_view needle) {
    const std::size_t m = needle.size();
    if (at > end || std::size_t(end - at) < m) return nullptr;
    const char *limit = end - m + 1; // candidates start before this
    const __m256i first = _mm256_set1_epi8(needle.front());
    const __m256i last = _mm256_set1_epi8(needle.back());
    for (; at + 32 <= limit; at += 32) {
        const __m256i heads = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
        const __m256i tails = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + m - 1));
        auto mask = unsigned(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(heads, first), _mm256_cmpeq_epi8(tails, last))));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (m <= 2 || std::memcmp(at + bit + 1, needle.data() + 1, m - 2) == 0) return at + bit;
            mask &= mask - 1;
        }
    }
    return findKeyInSse2(at, end, needle);
}

} // namespace

const char *findKeyIn(const char *at, const char *end, std::string_view needle) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (needle.empty()) return nullptr;
    return avx2 ? findAvx2(at, end, needle) : findKeyInSse2(at, end, needle);
}
