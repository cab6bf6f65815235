/*
 * Builds, formats, compares, trims and cuts 8-bit strings on top of std::string. Formatting runs
 * in two stages: the format text is first rewritten for the C runtime, then printed into a stack
 * buffer, with a heap buffer only for long output. Character classes and the default lower-casing
 * come from the classic locale, so they do not change with the program's global locale. The
 * trimming, formatting and lower-casing members change the string in place and return it, so calls
 * can be chained, while the substring members return new strings.
 */
#include "core/text/StdStr.h"

#include "core/text/StringTable.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr uintptr_t kFirstTextAddress = 0x10000;
constexpr int kFirstBufferLength = 2048;

// Looked up once: the classic locale lives as long as the program, and a facet lookup per
// character is what made trimming slow.
const std::ctype<char>& ClassicCtype()
{
    static const std::ctype<char>& ctype = std::use_facet<std::ctype<char>>(std::locale::classic());
    return ctype;
}

bool IsClassicSpace(char character)
{
    return ClassicCtype().is(std::ctype_base::space, character);
}

// Rewrites the 64-bit length modifier "I64" (and the redundant "I32") of the format texts into
// the forms glibc knows; everything else is copied unchanged.
std::string TranslateFormat(const char* format)
{
    std::string result;
    for (const char* p = format; *p != '\0'; ++p)
    {
        result += *p;
        if (*p != '%')
        {
            continue;
        }
        // Steps over the percent sign so that the second one of "%%" is copied below as a
        // conversion character and does not open a new specification. "%08I64X" becomes "%08llX":
        // flags and width are copied first, then the modifier is replaced.
        ++p;
        // The zero test is needed because strchr also finds the terminator of its own search set.
        while (*p != '\0' && std::strchr("-+ #0123456789.*", *p) != nullptr)
        {
            result += *p++;
        }
        if (std::strncmp(p, "I64", 3) == 0)
        {
            result += "ll";
            p += 3;
        }
        else if (std::strncmp(p, "I32", 3) == 0)
        {
            p += 3;
        }
        // A format that ends inside a specification must stop here, or the loop's increment would
        // step past the terminator.
        if (*p == '\0')
        {
            break;
        }
        result += *p;
    }
    return result;
}

// The classic locale's lower case: only 'A' to 'Z' change. Name lookups compare this way many
// times per command, so it is not asked of the locale per character.
char ClassicLower(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

// Bytes are compared as signed values, so 0xE4 counts as -28 and sorts before every ASCII letter.
// The sign of the result gives the order, and zero means equal apart from ASCII case.
int CompareNoCaseFrom(const char* first, const char* second)
{
    for (;; ++first, ++second)
    {
        const char a = ClassicLower(*first);
        const char b = ClassicLower(*second);
        // Testing only a for the end is enough: if b ends first, the two differ.
        if (a == '\0' || a != b)
        {
            return static_cast<int>(static_cast<signed char>(a)) - static_cast<int>(static_cast<signed char>(b));
        }
    }
}

// The destination is written only after the arguments have been read, so an argument may point
// into the destination's own text.
void FormatInto(CStdStr& destination, const char* format, va_list arguments)
{
    const std::string translated = TranslateFormat(format ? format : "");
    char stackBuffer[kFirstBufferLength + 1];
    va_list copy;
    // The first vsnprintf uses up its argument list; the copy keeps the original intact for a
    // second pass.
    va_copy(copy, arguments);
    const int needed = std::vsnprintf(stackBuffer, sizeof(stackBuffer), translated.c_str(), copy);
    va_end(copy);
    if (needed < 0)
    {
        destination.clear();
        return;
    }
    // The needed length excludes the terminator, so exactly 2048 characters still fit the
    // 2049-byte buffer.
    if (needed <= kFirstBufferLength)
    {
        destination.assign(stackBuffer, static_cast<size_t>(needed));
        return;
    }
    // An output of 50000 characters keeps 43008; vsnprintf cuts it to the buffer and still
    // terminates it.
    const int kept = std::min(needed, CStdStr::kMaxFormattedLength);
    std::vector<char> heapBuffer(static_cast<size_t>(kept) + 1);
    std::vsnprintf(heapBuffer.data(), heapBuffer.size(), translated.c_str(), arguments);
    destination.assign(heapBuffer.data(), static_cast<size_t>(kept));
}
}

CStdStr::CStdStr(const char* text)
{
    // Null is tested before the id range, so it gives an empty string instead of a lookup of id 0.
    if (text == nullptr)
    {
        return;
    }
    if (reinterpret_cast<uintptr_t>(text) < kFirstTextAddress)
    {
        *this = CStdStr(static_cast<unsigned int>(reinterpret_cast<uintptr_t>(text) & 0xFFFF));
        return;
    }
    assign(text);
}

// Only the low 16 bits count: 0x10436 finds the entry 1078 (0x436). An unknown id leaves the
// string empty.
CStdStr::CStdStr(unsigned int stringId)
{
    if (const char* text = LookUpStringTable(stringId & 0xFFFF))
    {
        assign(text);
    }
}

CStdStr& CStdStr::Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    FormatInto(*this, format, arguments);
    va_end(arguments);
    return *this;
}

int CStdStr::CompareNoCase(const char* text) const
{
    return CompareNoCaseFrom(c_str(), text ? text : "");
}

CStdStr& CStdStr::TrimLeft()
{
    size_t count = 0;
    while (count < size() && IsClassicSpace((*this)[count]))
    {
        ++count;
    }
    erase(0, count);
    return *this;
}

CStdStr& CStdStr::TrimLeft(const char* characterSet)
{
    // When every character belongs to the set the search gives npos, which the minimum turns into
    // the full length, so the whole text is erased. A null set trims nothing.
    erase(0, std::min(size(), find_first_not_of(characterSet ? characterSet : "")));
    return *this;
}

CStdStr& CStdStr::TrimLeft(char character)
{
    erase(0, std::min(size(), find_first_not_of(character)));
    return *this;
}

CStdStr& CStdStr::TrimRight()
{
    size_t length = size();
    while (length > 0 && IsClassicSpace((*this)[length - 1]))
    {
        --length;
    }
    erase(length);
    return *this;
}

CStdStr& CStdStr::TrimRight(const char* characterSet)
{
    const size_t last = find_last_not_of(characterSet ? characterSet : "");
    // Without the npos case, a text made up only of set characters would depend on npos + 1
    // wrapping to zero.
    erase(last == npos ? 0 : last + 1);
    return *this;
}

CStdStr& CStdStr::Trim()
{
    return TrimLeft().TrimRight();
}

CStdStr CStdStr::Left(int count) const
{
    if (count <= 0)
    {
        return CStdStr();
    }
    return CStdStr(substr(0, static_cast<size_t>(count)));
}

// A negative start becomes 0 without shortening the count: Mid(-2, 3) of "abcdef" gives "abc". A
// count past the end is cut by substr.
CStdStr CStdStr::Mid(int first, int count) const
{
    if (first < 0)
    {
        first = 0;
    }
    if (count < 0)
    {
        count = 0;
    }
    // substr throws for a start beyond the end, so such a start is answered here with the empty
    // string.
    if (static_cast<size_t>(first) >= size())
    {
        return CStdStr();
    }
    return CStdStr(substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CStdStr CStdStr::Right(int count) const
{
    if (count <= 0)
    {
        return CStdStr();
    }
    const size_t kept = std::min(size(), static_cast<size_t>(count));
    return CStdStr(substr(size() - kept));
}

int CStdStr::Find(char character) const
{
    const size_t position = find(character);
    return position == npos ? -1 : static_cast<int>(position);
}

// A null or empty text is found at position 0, even in an empty string.
int CStdStr::Find(const char* text) const
{
    const size_t position = find(text ? text : "");
    return position == npos ? -1 : static_cast<int>(position);
}

int CStdStr::ReverseFind(char character) const
{
    const size_t position = rfind(character);
    return position == npos ? -1 : static_cast<int>(position);
}

// The leading run of characters from the set: "12ab" with "0123456789" gives "12". If no other
// character occurs, end is npos and the whole text is returned.
CStdStr CStdStr::SpanIncluding(const char* characterSet) const
{
    const size_t end = find_first_not_of(characterSet ? characterSet : "");
    return CStdStr(substr(0, end));
}

int CStdStr::Remove(char character)
{
    int removed = 0;
    for (size_t position = find(character); position != npos; position = find(character))
    {
        erase(position, 1);
        ++removed;
    }
    return removed;
}

CStdStr& CStdStr::ToLower()
{
    ClassicCtype().tolower(data(), data() + size());
    return *this;
}

CStdStr& CStdStr::ToLower(const std::locale& locale)
{
    const auto& ctype = std::use_facet<std::ctype<char>>(locale);
    ctype.tolower(data(), data() + size());
    return *this;
}

// memcmp compares unsigned bytes, so 0xE4 sorts after the ASCII letters here, unlike in
// CompareNoCaseFrom. Zero bytes inside a text take part.
bool CStdStrLess::operator()(const CStdStr& left, const CStdStr& right) const
{
    const size_t shorter = std::min(left.size(), right.size());
    const int order = std::memcmp(left.data(), right.data(), shorter);
    return order != 0 ? order < 0 : left.size() < right.size();
}

int StringCompareNoCase(const char* first, const char* second)
{
    return CompareNoCaseFrom(first ? first : "", second ? second : "");
}

// The value is passed as a copy, so it stays valid while the destination changes.
void FormatWithString(CStdStr& destination, const char* format, CStdStr value)
{
    destination.Format(format, value.c_str());
}

void AssignFromWideString(CStdStr& destination, const char16_t* text)
{
    destination.clear();
    if (text == nullptr)
    {
        return;
    }
    size_t length = 0;
    while (text[length] != 0)
    {
        // The whole text is checked before any byte is appended, so a refused text such as one
        // with 0x20AC leaves the destination empty, not half filled.
        if (text[length] >= 0x100)
        {
            return;
        }
        ++length;
    }
    destination.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        destination += static_cast<char>(text[i]);
    }
}
