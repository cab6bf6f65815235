// The text of a byte stream that a renderer wrote: its byte-order mark, when it has one, says how
// it is encoded, else the encoding the writer declared; the text ends at its first zero and comes
// back as UTF-8. Also the UTF-16 to UTF-8 conversion that it and the report's texts use.
#pragma once

#include "core/text/StdStr.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class EStreamEncoding
{
    Utf16LittleEndian,
    Utf16BigEndian,
    Utf8
};

// FF FE is UTF-16 little-endian, FE FF big-endian and EF BB BF UTF-8; the mark is not part of the
// text. Bytes without a mark are read in the given encoding. An empty stream leaves the output as
// it was.
void ReadStreamText(const uint8_t* bytes, size_t size, CStdStr* output,
                    EStreamEncoding unmarked = EStreamEncoding::Utf16LittleEndian);

// UTF-16 code units as UTF-8; a surrogate without its partner becomes U+FFFD.
CStdStr Utf16ToUtf8(std::u16string_view text);
