/*
 * Turns the bytes of a description into a UTF-8 view in stages. A UTF-16 byte order mark decides
 * first; otherwise the XML declaration is read, and its encoding leads to a single-byte
 * conversion, a refusal or plain UTF-8 validation. The converters append to the caller's string,
 * while valid UTF-8 is viewed in place. On failure the view is empty and the error text holds the
 * reason.
 */
#include "parameters/description/DescriptionText.h"

#include "core/text/Utf8.h"
#include "core/text/Windows1252.h"

#include <cstdint>
#include <cstring>

namespace
{
// Expects the text after its byte order mark, so the offsets in its messages count from there. On
// failure the part converted so far remains in *out.
bool Utf16ToUtf8(const unsigned char* text, size_t size, bool bigEndian, std::string* out, CStdStr* error)
{
    if (size % 2 != 0)
    {
        *error = "UTF-16 description has an odd number of bytes";
        return false;
    }
    auto unitAt = [&](size_t i) {
        return static_cast<uint32_t>(bigEndian ? text[i] << 8 | text[i + 1] : text[i + 1] << 8 | text[i]);
    };
    for (size_t i = 0; i < size; i += 2)
    {
        uint32_t unit = unitAt(i);
        // A high surrogate joins the low one after it: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. The bound on i + 3 keeps the second unit inside the text.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < size)
        {
            const uint32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
                i += 2;
                continue;
            }
        }
        // A surrogate that gets this far has no partner and stands for no character; a zero unit
        // is refused as well.
        if ((unit >= 0xD800 && unit <= 0xDFFF) || unit == 0)
        {
            error->Format("UTF-16 description holds an invalid code unit at byte %zu", i);
            return false;
        }
        AppendUtf8(unit, out);
    }
    return true;
}

bool SingleByteToUtf8(const unsigned char* text, size_t size, bool windows1252, std::string* out, CStdStr* error)
{
    for (size_t i = 0; i < size; ++i)
    {
        uint32_t codePoint = text[i];
        // Only 0x80 to 0x9F differ between the two encodings. All other bytes, and these too in
        // ISO-8859-1, are their own code point, so 0xE9 becomes U+00E9.
        if (windows1252 && codePoint >= 0x80 && codePoint <= 0x9F)
        {
            codePoint = Windows1252CodePoint(text[i]);
            if (codePoint == 0)
            {
                error->Format("byte 0x%02X at %zu has no character in windows-1252", text[i], i);
                return false;
            }
        }
        AppendUtf8(codePoint, out);
    }
    return true;
}

// The encoding named by the XML declaration at the start of the text, lower-cased; empty when
// there is no declaration or it names none.
CStdStr DeclaredEncoding(const char* text, size_t size)
{
    // Only the first 512 bytes are searched, so a large document is not copied to find its
    // declaration.
    const std::string head(text, size < 512 ? size : 512);
    if (head.rfind("<?xml", 0) != 0)
    {
        return CStdStr();
    }
    const size_t end = head.find("?>");
    const size_t key = head.find("encoding", 0);
    // A match after "?>" belongs to the document's content, not to its declaration.
    if (key == std::string::npos || (end != std::string::npos && key > end))
    {
        return CStdStr();
    }
    size_t quote = head.find_first_of("\"'", key);
    if (quote == std::string::npos)
    {
        return CStdStr();
    }
    // The closing quote must be the same character as the opening one, since XML allows either
    // kind.
    const size_t close = head.find(head[quote], quote + 1);
    if (close == std::string::npos)
    {
        return CStdStr();
    }
    CStdStr name(head.substr(quote + 1, close - quote - 1));
    name.ToLower();
    return name;
}
} // namespace

// The view points into bytes or into *converted, so both must outlive it and stay unchanged while
// it is used.
bool DescriptionTextToUtf8(const char* bytes, size_t size, std::string* converted, std::string_view* utf8,
                           CStdStr* error)
{
    const auto* text = reinterpret_cast<const unsigned char*>(bytes);
    converted->clear();
    *utf8 = std::string_view();
    bool good = false;
    if (size >= 2 && ((text[0] == 0xFF && text[1] == 0xFE) || (text[0] == 0xFE && text[1] == 0xFF)))
    {
        good = Utf16ToUtf8(text + 2, size - 2, text[0] == 0xFE, converted, error);
        *utf8 = good ? std::string_view(*converted) : std::string_view();
        return good;
    }
    size_t start = 0;
    if (size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF)
    {
        start = 3;
    }
    const CStdStr encoding = DeclaredEncoding(bytes + start, size - start);
    // After a UTF-8 mark a declared single-byte encoding is not converted; it falls through to the
    // refusal below.
    if (start == 0 && (encoding == "iso-8859-1" || encoding == "latin1" || encoding == "windows-1252"))
    {
        good = SingleByteToUtf8(text, size, encoding == "windows-1252", converted, error);
        *utf8 = good ? std::string_view(*converted) : std::string_view();
        return good;
    }
    if (!encoding.empty() && encoding != "utf-8")
    {
        error->Format("description encoding \"%s\" is not supported (UTF-8, UTF-16 with a byte order mark, "
                      "ISO-8859-1 or windows-1252)",
                      encoding.c_str());
        return false;
    }
    const size_t invalid = FindInvalidUtf8(std::string_view(bytes + start, size - start));
    // The search result equals the length when the whole text is valid. Adding start turns it into
    // an offset in the original bytes.
    if (invalid != size - start)
    {
        error->Format("description is not valid UTF-8 at byte %zu", invalid + start);
        return false;
    }
    *utf8 = std::string_view(bytes + start, size - start);
    return true;
}
