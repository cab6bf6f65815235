// ToUtf8: a NUL-terminated UTF-16 text as UTF-8, for the renderings of the reports. Surrogate
// pairs become one four-byte sequence; a surrogate without its partner becomes U+FFFD.
#pragma once

#include "core/text/StdStr.h"

// Empty for a null or empty text; throws std::length_error for a text of more than 0x7FFFFFFE
// units rather than give back part of it.
CStdStr ToUtf8(const char16_t* text);
