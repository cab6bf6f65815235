// The Windows-1252 code page beside the UTF-8 that texts are held in: telling whether bytes are
// well-formed UTF-8, and converting between the two, for files that are written in that code page
// and may be read in either.
#pragma once

#include "core/text/StdStr.h"

#include <cstddef>
#include <string>
#include <string_view>

// Whether the bytes are well-formed UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF).
bool IsWellFormedUtf8(std::string_view bytes);

// Windows-1252 bytes as UTF-8. The five bytes the code page leaves without a character (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number.
CStdStr Windows1252ToUtf8(std::string_view bytes);

// UTF-8 text as Windows-1252 bytes. A character that the code page lacks, and a byte that is not
// part of a well-formed sequence, each become '?'; *replaced (when given) counts them.
std::string Utf8ToWindows1252(std::string_view text, size_t* replaced = nullptr);
