/*
 * Measures a NUL-terminated UTF-16 text, within a limit, and leaves the conversion itself to
 * Utf16ToUtf8.
 */
#include "exportimport/engine/ToUtf8.h"

#include "core/text/StreamText.h"

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace
{
constexpr size_t kMaxUnits = 0x7FFFFFFE;
}

CStdStr ToUtf8(const char16_t* text)
{
    if (text == nullptr)
    {
        return CStdStr();
    }
    size_t length = 0;
    while (text[length] != u'\0')
    {
        // The length is raised before the test, so a text of exactly 0x7FFFFFFE units passes and
        // the next unit throws.
        if (++length > kMaxUnits)
        {
            throw std::length_error("text too long for UTF-8 conversion");
        }
    }
    return Utf16ToUtf8(std::u16string_view(text, length));
}
