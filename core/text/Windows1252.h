// The Windows-1252 code page beside the UTF-8 that texts are held in (core/text/Utf8.h): converting
// between the two, for files that are written in that code page and may be read in either.
#pragma once

#include "core/text/StdStr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>


// The code point of a Windows-1252 byte; 0 for the zero byte and for the five bytes the code page
// leaves without a character (0x81, 0x8D, 0x8F, 0x90, 0x9D).
uint32_t Windows1252CodePoint(unsigned char byte);
// Windows-1252 bytes as UTF-8. The five bytes the code page leaves without a character (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number.
CStdStr Windows1252ToUtf8(std::string_view bytes);

// UTF-8 text as Windows-1252 bytes. A character that the code page lacks, and a byte that is not
// part of a well-formed sequence, each become '?'; *replaced (when given) counts them.
std::string Utf8ToWindows1252(std::string_view text, size_t* replaced = nullptr);
