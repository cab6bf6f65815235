// Fuzz target: the reading of a renderer's output stream and the UTF-16 to UTF-8 conversion. The
// first byte picks how bytes without a mark are encoded, the rest is the stream. A UTF-16 text
// comes out as well-formed UTF-8 whose code points are the stream's up to its first zero unit,
// each unpaired surrogate replaced; a UTF-8 text comes out as its bytes up to the first zero.
#include "core/text/StreamText.h"
#include "tests/fuzz/FuzzCheck.h"

#include <optional>
#include <string>
#include <vector>

namespace
{
// The code points of well-formed UTF-8 (shortest forms, no surrogates, at most U+10FFFF), or none.
std::optional<std::vector<char32_t>> DecodeUtf8(const std::string& text)
{
    std::vector<char32_t> codePoints;
    for (size_t position = 0; position < text.size();)
    {
        const auto lead = static_cast<uint8_t>(text[position]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || position + length > text.size())
        {
            return std::nullopt;
        }
        char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t next = 1; next < length; ++next)
        {
            const auto continuation = static_cast<uint8_t>(text[position + next]);
            if ((continuation & 0xC0) != 0x80)
            {
                return std::nullopt;
            }
            codePoint = (codePoint << 6) | (continuation & 0x3F);
        }
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        {
            return std::nullopt;
        }
        codePoints.push_back(codePoint);
        position += length;
    }
    return codePoints;
}

// The code points that the units stand for, an unpaired surrogate as U+FFFD.
std::vector<char32_t> CodePointsOf(const std::u16string& units)
{
    std::vector<char32_t> codePoints;
    for (size_t position = 0; position < units.size(); ++position)
    {
        const char16_t unit = units[position];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && position + 1 < units.size() && units[position + 1] >= 0xDC00 && units[position + 1] <= 0xDFFF)
        {
            codePoints.push_back(0x10000 + ((unit - 0xD800) << 10) + (units[++position] - 0xDC00));
        }
        else
        {
            codePoints.push_back(unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
        }
    }
    return codePoints;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const auto unmarked = static_cast<EStreamEncoding>(data[0] % 3);
    const uint8_t* stream = data + 1;
    const size_t streamSize = size - 1;
    CStdStr output = "unchanged";
    ReadStreamText(stream, streamSize, &output, unmarked);
    if (streamSize == 0)
    {
        FuzzCheck(output == "unchanged", "an empty stream leaves the output");
        return 0;
    }
    EStreamEncoding encoding = unmarked;
    size_t mark = 0;
    if (streamSize >= 2 && stream[0] == 0xFF && stream[1] == 0xFE)
    {
        encoding = EStreamEncoding::Utf16LittleEndian;
        mark = 2;
    }
    else if (streamSize >= 2 && stream[0] == 0xFE && stream[1] == 0xFF)
    {
        encoding = EStreamEncoding::Utf16BigEndian;
        mark = 2;
    }
    else if (streamSize >= 3 && stream[0] == 0xEF && stream[1] == 0xBB && stream[2] == 0xBF)
    {
        encoding = EStreamEncoding::Utf8;
        mark = 3;
    }
    if (encoding == EStreamEncoding::Utf8)
    {
        const std::string rest(reinterpret_cast<const char*>(stream + mark), streamSize - mark);
        FuzzCheck(output == rest.substr(0, rest.find('\0')), "UTF-8 is its bytes up to the first zero");
        return 0;
    }
    std::u16string allUnits;
    for (size_t position = mark; position + 1 < streamSize; position += 2)
    {
        const bool bigEndian = encoding == EStreamEncoding::Utf16BigEndian;
        allUnits.push_back(static_cast<char16_t>(bigEndian ? (stream[position] << 8) | stream[position + 1]
                                                           : (stream[position + 1] << 8) | stream[position]));
    }
    const std::u16string units = allUnits.substr(0, allUnits.find(u'\0'));
    const auto decoded = DecodeUtf8(output);
    FuzzCheck(decoded.has_value(), "UTF-16 comes out as well-formed UTF-8");
    FuzzCheck(*decoded == CodePointsOf(units), "the code points are the stream's up to its first zero");
    // Zero units are text too for the conversion itself.
    const auto whole = DecodeUtf8(Utf16ToUtf8(allUnits));
    FuzzCheck(whole.has_value() && *whole == CodePointsOf(allUnits), "the conversion keeps every code point");
    return 0;
}
