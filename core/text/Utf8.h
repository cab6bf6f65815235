// UTF-8, the form every text of the library is held in: decoding one sequence, appending a code
// point, and finding where bytes stop being well-formed UTF-8 (no overlong form, no surrogate,
// nothing past U+10FFFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The length of the well-formed sequence at the position and its code point, or 0 when the bytes
// there are not one.
size_t DecodeUtf8(std::string_view text, size_t position, uint32_t* codePoint);
// Appends the code point (at most U+10FFFF) as UTF-8.
void AppendUtf8(uint32_t codePoint, std::string* out);
// The offset of the first byte that is not part of a well-formed sequence, or the size.
size_t FindInvalidUtf8(std::string_view text);
bool IsWellFormedUtf8(std::string_view text);
