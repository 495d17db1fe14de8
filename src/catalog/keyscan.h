#pragma once

// The substring scan the title search runs over its normalised texts, for other searches of
// normalised text.

#include <string_view>

// The first occurrence of needle in [at, end), or null; null for an empty needle. Uses the
// widest vector unit the processor has.
const char *findKeyIn(const char *at, const char *end, std::string_view needle);
// The same, sixteen positions at a time, as the title search scans.
const char *findKeyInSse2(const char *at, const char *end, std::string_view needle);
