#include "core/xml/XmlMarkupCheck.h"

#include <rapidxml/rapidxml.hpp>

#include <strings.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace
{
// The parser's own character classes, so that names and blanks end where they end for it.
using Tables = rapidxml::internal::lookup_tables<0>;

bool IsWhitespace(char character)
{
    return Tables::lookup_whitespace[static_cast<unsigned char>(character)] != 0;
}

bool IsAttributeNameCharacter(char character)
{
    return Tables::lookup_attribute_name[static_cast<unsigned char>(character)] != 0;
}

constexpr unsigned long kLargestCodePoint = 0x10FFFF;

// Eight bytes of the text as a number whose lowest byte is the first.
uint64_t LoadEightBytes(const char* text)
{
    uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
    {
        word = __builtin_bswap64(word);
    }
    return word;
}

// The index of the lowest byte of the mask that is not 0 (the mask is not 0).
size_t FirstMarkedByte(uint64_t mask)
{
    return static_cast<size_t>(std::countr_zero(mask)) / 8;
}

// The number of leading bytes of the eight at the text that are blanks (0x20).
size_t LeadingBlanks(const char* text)
{
    // A byte of the difference is 0 where the text has a blank.
    const uint64_t difference = LoadEightBytes(text) ^ 0x2020202020202020u;
    return difference == 0 ? 8 : FirstMarkedByte(difference);
}

// The number of leading bytes of the eight at the text that are 0x40 or above: in every name
// class of the parser (anything but blanks and a few marks, all below 0x40).
size_t LeadingLetters(const char* text)
{
    const uint64_t word = LoadEightBytes(text);
    // Bit 7 of a byte is set where the byte has bit 7 or bit 6.
    const uint64_t high = (word | word << 1) & 0x8080808080808080u;
    const uint64_t lower = ~high & 0x8080808080808080u;
    return lower == 0 ? 8 : FirstMarkedByte(lower);
}

// The number of leading bytes of the eight at the text before the first that is 0 or equals a
// byte of one of the two patterns (each a byte repeated eight times); 8 when there is none.
size_t BytesBeforeAny(const char* text, uint64_t first, uint64_t second)
{
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    const uint64_t word = LoadEightBytes(text);
    // Bit 7 of a byte is set at the first zero byte of each term (and maybe at bytes after it).
    const auto zeroBytes = [](uint64_t value) { return (value - kOnes) & ~value & kHighBits; };
    const uint64_t found = zeroBytes(word) | zeroBytes(word ^ first) | zeroBytes(word ^ second);
    return found == 0 ? 8 : FirstMarkedByte(found);
}

class CMarkupReader
{
public:
    CMarkupReader(const char* text, size_t maxDepth)
        : m_start(text), m_position(text), m_end(text + std::strlen(text)), m_maxDepth(maxDepth)
    {
    }

    SXmlMarkupFinding Read()
    {
        if (std::strncmp(m_position, "\xEF\xBB\xBF", 3) == 0)
        {
            m_position += 3;
        }
        while (m_finding.fault == EXmlMarkupFault::None && Step())
        {
        }
        return m_finding;
    }

private:
    // One step at the current depth; false when the reading ends (at the end of the text, at a
    // point where the parser stops with its own error, or at a fault).
    bool Step()
    {
        SkipWhitespace();
        if (*m_position == '\0')
        {
            return false;
        }
        if (m_depth == 0)
        {
            if (*m_position != '<')
            {
                return false;
            }
            ++m_position;
            return Node();
        }
        if (*m_position != '<')
        {
            return Text('<');
        }
        if (m_position[1] == '/')
        {
            m_position += 2;
            SkipWhile(Tables::lookup_node_name);
            SkipWhitespace();
            if (*m_position != '>')
            {
                return false;
            }
            ++m_position;
            --m_depth;
            return true;
        }
        ++m_position;
        return Node();
    }

    // After a '<' that opens no end tag.
    bool Node()
    {
        const char* markup = m_position - 1;
        if (*m_position == '?')
        {
            ++m_position;
            if (strncasecmp(m_position, "xml", 3) == 0 && IsWhitespace(m_position[3]))
            {
                m_position += 4;
                SkipWhitespace();
                // A declaration without attributes prints back as the instruction "xml", which no
                // parse takes.
                if (*m_position == '?')
                {
                    return Fault(EXmlMarkupFault::BadProcessingInstruction, markup);
                }
                if (!Attributes() || m_position[0] != '?' || m_position[1] != '>')
                {
                    return false;
                }
                m_position += 2;
                return true;
            }
            const char* target = m_position;
            SkipWhile(Tables::lookup_node_name);
            if (m_position == target)
            {
                return false;
            }
            // The target "xml" is the declaration's; as an instruction it would print as one.
            const bool reserved = m_position - target == 3 && strncasecmp(target, "xml", 3) == 0;
            if (reserved || (!IsWhitespace(*m_position) && !(m_position[0] == '?' && m_position[1] == '>')))
            {
                return Fault(EXmlMarkupFault::BadProcessingInstruction, markup);
            }
            return SkipPast("?>");
        }
        if (*m_position == '!')
        {
            if (std::strncmp(m_position, "!--", 3) == 0)
            {
                m_position += 3;
                return SkipPast("-->");
            }
            if (std::strncmp(m_position, "![CDATA[", 8) == 0)
            {
                m_position += 8;
                return SkipPast("]]>");
            }
            if (std::strncmp(m_position, "!DOCTYPE", 8) == 0 && IsWhitespace(m_position[8]))
            {
                m_position += 9;
                return Doctype();
            }
            ++m_position;
            return SkipPast(">");
        }
        const char* name = m_position;
        SkipWhile(Tables::lookup_node_name);
        if (m_position == name)
        {
            return false;
        }
        SkipWhitespace();
        if (!Attributes())
        {
            return false;
        }
        if (*m_position == '>')
        {
            ++m_position;
            if (++m_depth > m_maxDepth)
            {
                return Fault(EXmlMarkupFault::NestedTooDeep, markup);
            }
            return true;
        }
        if (m_position[0] == '/' && m_position[1] == '>')
        {
            m_position += 2;
            return true;
        }
        return false;
    }

    bool Attributes()
    {
        while (IsAttributeNameCharacter(*m_position))
        {
            ++m_position;
            SkipWhile(Tables::lookup_attribute_name);
            SkipWhitespace();
            if (*m_position != '=')
            {
                return false;
            }
            ++m_position;
            SkipWhitespace();
            const char quote = *m_position;
            if (quote != '\'' && quote != '"')
            {
                return false;
            }
            ++m_position;
            if (!Text(quote) || *m_position != quote)
            {
                return false;
            }
            ++m_position;
            SkipWhitespace();
        }
        return true;
    }

    // Text up to the stop character or the end, where the parser expands references.
    bool Text(char stop)
    {
        for (;;)
        {
            SkipTextUpTo(stop);
            if (*m_position != '&')
            {
                return true;
            }
            if (m_position[1] != '#')
            {
                ++m_position;
            }
            else if (!CharacterReference())
            {
                return false;
            }
        }
    }

    // "&#" followed by decimal digits, or "&#x" by hexadecimal ones, then ';', naming a
    // character other than 0 within Unicode.
    bool CharacterReference()
    {
        const char* reference = m_position;
        m_position += 2;
        const bool hexadecimal = *m_position == 'x';
        m_position += hexadecimal ? 1 : 0;
        const unsigned long base = hexadecimal ? 16 : 10;
        unsigned long code = 0;
        size_t digits = 0;
        for (;; ++m_position, ++digits)
        {
            const unsigned char digit = Tables::lookup_digits[static_cast<unsigned char>(*m_position)];
            if (digit == 0xFF)
            {
                break;
            }
            if (digit >= base)
            {
                return Fault(EXmlMarkupFault::BadCharacterReference, reference);
            }
            code = code > kLargestCodePoint ? code : code * base + digit;
        }
        if (digits == 0 || code == 0 || code > kLargestCodePoint || *m_position != ';')
        {
            return Fault(EXmlMarkupFault::BadCharacterReference, reference);
        }
        ++m_position;
        return true;
    }

    // A DOCTYPE's internal subset in brackets may hold '>'.
    bool Doctype()
    {
        while (*m_position != '>')
        {
            if (*m_position == '\0')
            {
                return false;
            }
            if (*m_position++ == '[')
            {
                for (int brackets = 1; brackets > 0; ++m_position)
                {
                    if (*m_position == '\0')
                    {
                        return false;
                    }
                    brackets += *m_position == '[' ? 1 : (*m_position == ']' ? -1 : 0);
                }
            }
        }
        ++m_position;
        return true;
    }

    bool SkipPast(const char* end)
    {
        const char* found = std::strstr(m_position, end);
        if (found == nullptr)
        {
            return false;
        }
        m_position = found + std::strlen(end);
        return true;
    }

    void SkipWhitespace()
    {
        while (IsWhitespace(*m_position))
        {
            ++m_position;
            // A run of blanks, such as the indentation of a line, goes eight bytes at a time.
            while (*m_position == ' ' && m_end - m_position >= 8)
            {
                const size_t blanks = LeadingBlanks(m_position);
                m_position += blanks;
                if (blanks < 8)
                {
                    break;
                }
            }
        }
    }

    // To the first stop character, '&' or NUL, eight bytes at a time where eight are left.
    void SkipTextUpTo(char stop)
    {
        constexpr uint64_t kOnes = 0x0101010101010101u;
        const uint64_t stops = kOnes * static_cast<unsigned char>(stop);
        const uint64_t ampersands = kOnes * static_cast<unsigned char>('&');
        while (m_end - m_position >= 8)
        {
            const size_t before = BytesBeforeAny(m_position, stops, ampersands);
            m_position += before;
            if (before < 8)
            {
                return;
            }
        }
        while (*m_position != stop && *m_position != '&' && *m_position != '\0')
        {
            ++m_position;
        }
    }

    // Past the characters of a name class (a table of the parser's); the letters of a name go
    // eight bytes at a time.
    void SkipWhile(const unsigned char (&table)[256])
    {
        while (m_end - m_position >= 8)
        {
            const size_t letters = LeadingLetters(m_position);
            m_position += letters;
            if (letters < 8)
            {
                break;
            }
        }
        while (table[static_cast<unsigned char>(*m_position)] != 0)
        {
            ++m_position;
        }
    }

    bool Fault(EXmlMarkupFault fault, const char* where)
    {
        m_finding.fault = fault;
        m_finding.offset = static_cast<size_t>(where - m_start);
        return false;
    }

    const char* m_start;
    const char* m_position;
    const char* m_end;  // the text's NUL
    size_t m_maxDepth;
    size_t m_depth = 0;
    SXmlMarkupFinding m_finding;
};
}

SXmlMarkupFinding CheckXmlMarkup(const char* text, size_t maxDepth)
{
    return CMarkupReader(text, maxDepth).Read();
}
