#pragma once

// The substring scan the title search runs over its normalised texts, for other searches of
// normalised text.

#include <string_view>

// The first occurrence of needle (not empty) in [at, end), or null.
const char *findKeyIn(const char *at, const char *end, std::string_view needle);
