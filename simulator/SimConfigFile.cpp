/*
 * Reads a device model from a text file into a configuration of objects, files and nodes. Load
 * fetches the text and Parse cuts it into lines; each line is split into tokens, and its first
 * word decides whether a family, node, file or object is read. Order matters for objects: they go
 * to the device's own dictionary until the first Node line, and after that to the last node in the
 * list. Reading stops at the first bad line, and the message gives the source name and the line
 * number.
 */
#include "simulator/SimConfigFile.h"

#include "simulator/SimBytes.h"
#include "simulator/SimText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Keeps whether the text stood in quotes, because that is part of its meaning: keywords and
// numbers must be bare, a String value must be quoted, and an empty text can be written only in
// quotes.
struct CToken
{
    std::string text;
    bool quoted = false;
};

// Gives -1 for other characters. Decimal numbers use it too, so their parser must refuse the
// digits from 10 up itself.
int HexDigitValue(char character)
{
    if (character >= '0' && character <= '9')
    {
        return character - '0';
    }
    if (character >= 'a' && character <= 'f')
    {
        return character - 'a' + 10;
    }
    if (character >= 'A' && character <= 'F')
    {
        return character - 'A' + 10;
    }
    return -1;
}

// Splits a line at blanks; "..." is one token with the escapes \\, \" and \xHH; # starts a comment.
bool Tokenize(const std::string& line, std::vector<CToken>& tokens, CStdStr& error)
{
    size_t position = 0;
    while (position < line.size())
    {
        const char character = line[position];
        if (character == ' ' || character == '\t')
        {
            ++position;
            continue;
        }
        // Reached only between tokens. A # inside quotes is consumed by the loop for quoted text
        // and stays part of the value.
        if (character == '#')
        {
            break;
        }
        CToken token;
        if (character != '"')
        {
            // A bare token also ends at a #, so a comment needs no blank before it. A quote in the
            // middle of a bare token is an ordinary character.
            while (position < line.size() && line[position] != ' ' && line[position] != '\t' && line[position] != '#')
            {
                token.text += line[position++];
            }
            tokens.push_back(token);
            continue;
        }
        token.quoted = true;
        ++position;
        // Left only by the closing quote or an error; a line that runs out first is refused, so a
        // text cannot go on in the next line.
        for (;;)
        {
            if (position >= line.size())
            {
                error = "unterminated text";
                return false;
            }
            char next = line[position++];
            if (next == '"')
            {
                break;
            }
            if (next == '\\')
            {
                if (position >= line.size())
                {
                    error = "unterminated text";
                    return false;
                }
                next = line[position++];
                if (next == 'x')
                {
                    // Each position is checked against the line's end before it is read, and a
                    // missing digit counts as -1, so a text cut off after \x gives the same
                    // message as a wrong digit.
                    const int high = position < line.size() ? HexDigitValue(line[position]) : -1;
                    const int low = position + 1 < line.size() ? HexDigitValue(line[position + 1]) : -1;
                    if (high < 0 || low < 0)
                    {
                        error = "\\x needs two hexadecimal digits";
                        return false;
                    }
                    // "\x41" gives 4 * 16 + 1 = 65, the letter A. This is also the way to put
                    // control characters into a value, as ParseLine refuses them in the raw line.
                    next = static_cast<char>(high * 16 + low);
                    position += 2;
                }
                else if (next != '\\' && next != '"')
                {
                    error = "unknown escape in text";
                    return false;
                }
            }
            token.text += next;
        }
        // Refuses "ab"cd, which would otherwise be read silently as two tokens.
        if (position < line.size() && line[position] != ' ' && line[position] != '\t' && line[position] != '#')
        {
            error = "text must be followed by a blank";
            return false;
        }
        tokens.push_back(token);
    }
    return true;
}

// A decimal or 0x-hexadecimal number with an optional minus sign.
bool ParseNumber(const std::string& text, bool& negative, uint64_t& magnitude)
{
    // Sign and magnitude are returned apart, so that one parser covers both the lowest signed and
    // the highest unsigned 64-bit number. "-0x10" gives negative and 16.
    size_t position = 0;
    negative = !text.empty() && text[0] == '-';
    if (negative)
    {
        ++position;
    }
    unsigned base = 10;
    if (text.size() > position + 1 && text[position] == '0' && (text[position + 1] == 'x' || text[position + 1] == 'X'))
    {
        base = 16;
        position += 2;
    }
    // Nothing is left to read for an empty text, a lone minus sign or a bare "0x".
    if (position >= text.size())
    {
        return false;
    }
    magnitude = 0;
    for (; position < text.size(); ++position)
    {
        const int digit = HexDigitValue(text[position]);
        // The base test refuses letters in a decimal number, such as the a in "1a".
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
        {
            return false;
        }
        // Tests before multiplying, as the product would wrap around unnoticed. For
        // 18446744073709551615 the last step compares 1844674407370955161 with (UINT64_MAX - 5) /
        // 10, which is the same, and passes; with a last digit of 6 the bound is one lower and the
        // number is refused.
        if (magnitude > (UINT64_MAX - static_cast<unsigned>(digit)) / base)
        {
            return false;
        }
        magnitude = magnitude * base + static_cast<unsigned>(digit);
    }
    return true;
}

// An integer of the type, as the 64-bit pattern that CSimObject ranges hold (sign-extended for
// signed types).
bool ParseInteger(const std::string& text, ESimDataType type, uint64_t& value, CStdStr& error)
{
    if (type == ESimDataType::Boolean)
    {
        // The words are compared without regard to case, while of the numbers only the exact texts
        // 1 and 0 are taken.
        if (StringCompareNoCase(text.c_str(), "true") == 0 || text == "1")
        {
            value = 1;
            return true;
        }
        if (StringCompareNoCase(text.c_str(), "false") == 0 || text == "0")
        {
            value = 0;
            return true;
        }
        error = CStdStr("not a Boolean value: " + MakeSimPrintable(text));
        return false;
    }
    bool negative = false;
    uint64_t magnitude = 0;
    if (!ParseNumber(text, negative, magnitude))
    {
        error = CStdStr("not a number: " + MakeSimPrintable(text));
        return false;
    }
    const uint32_t bits = 8 * GetSimDataTypeSize(type);
    bool fits = false;
    if (IsSimSignedType(type))
    {
        // For 16 bits the limit is 32768: -32768 fits, while 32768 without the sign does not.
        const uint64_t limit = 1ULL << (bits - 1);
        fits = negative ? magnitude <= limit : magnitude < limit;
        // The two's complement in 64 bits, so -5 becomes 0xFFFFFFFFFFFFFFFB. It is stored before
        // the range test is reported, so the value counts only when the result is true.
        value = negative ? ~magnitude + 1 : magnitude;
    }
    else
    {
        // A shift by 64 is undefined, so the 64-bit case is decided first; ParseNumber has already
        // refused anything larger. The minus sign alone is enough to refuse an unsigned number,
        // even "-0".
        fits = !negative && (bits == 64 || magnitude < (1ULL << bits));
        value = magnitude;
    }
    if (!fits)
    {
        error = CStdStr("number out of the type's range: " + MakeSimPrintable(text));
        return false;
    }
    return true;
}

// Appends to the bytes without clearing them, and an error can leave the pairs before it in place.
// An empty text is valid and adds nothing.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& bytes, CStdStr& error)
{
    if (text.size() % 2 != 0)
    {
        error = "hex: needs an even number of digits";
        return false;
    }
    // The even length makes i + 1 a valid position in each round.
    for (size_t i = 0; i < text.size(); i += 2)
    {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
        {
            error = "hex: holds a character that is not a hexadecimal digit";
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

// Appends to the object's value, except for a String, so the object must come in with an empty
// value and its type already set. The types are sorted out in order: String, the others without a
// fixed size, the two floating-point types, and what is left is read as an integer.
bool ParseValue(const CToken& token, CSimObject& object, CStdStr& error)
{
    const uint32_t size = GetSimDataTypeSize(object.m_type);
    if (object.m_type == ESimDataType::String)
    {
        if (!token.quoted)
        {
            error = "a String value is written in double quotes";
            return false;
        }
        // Copied by length, so a zero byte written as \x00 stays in the value, and no terminator
        // is added.
        object.m_value.assign(token.text.begin(), token.text.end());
        return true;
    }
    if (token.quoted)
    {
        error = "only a String value is written in double quotes";
        return false;
    }
    if (!object.HasFixedSize())
    {
        // The prefix is required even for an empty value, which is written as a bare "hex:".
        if (token.text.compare(0, 4, "hex:") != 0)
        {
            error = CStdStr(std::string("a ") + GetSimDataTypeName(object.m_type) + " value is written as hex:<digits>");
            return false;
        }
        return ParseHexBytes(token.text.substr(4), object.m_value, error);
    }
    if (object.m_type == ESimDataType::Float)
    {
        errno = 0;
        char* end = nullptr;
        const float number = std::strtof(token.text.c_str(), &end);
        // The test for a finite number is needed because strtof also accepts "inf" and "nan". A
        // number too large for a float is refused through errno as well.
        if (token.text.empty() || *end != '\0' || errno != 0 || !std::isfinite(number))
        {
            error = CStdStr("not a Float value: " + MakeSimPrintable(token.text));
            return false;
        }
        uint32_t bits = 0;
        // Copies the bit pattern instead of converting the number: 1.0 becomes 0x3F800000, where a
        // cast would give 1.
        std::memcpy(&bits, &number, sizeof(bits));
        AppendSimLittleEndian(object.m_value, bits, size);
        return true;
    }
    if (object.m_type == ESimDataType::Real64)
    {
        // A subnormal value is a value (strtod reports its underflow); an overflow is infinite.
        char* end = nullptr;
        const double number = std::strtod(token.text.c_str(), &end);
        if (token.text.empty() || *end != '\0' || !std::isfinite(number))
        {
            error = CStdStr("not a Real64 value: " + MakeSimPrintable(token.text));
            return false;
        }
        uint64_t bits = 0;
        std::memcpy(&bits, &number, sizeof(bits));
        AppendSimLittleEndian(object.m_value, bits, size);
        return true;
    }
    uint64_t value = 0;
    if (!ParseInteger(token.text, object.m_type, value, error))
    {
        return false;
    }
    AppendSimLittleEndian(object.m_value, value, size);
    return true;
}

// Needs the object's type to be set, because that decides which options are allowed and how the
// bounds of a range are read.
bool ParseOption(const std::string& text, CSimObject& object, CStdStr& error)
{
    if (text.compare(0, 5, "size=") == 0)
    {
        bool negative = false;
        uint64_t size = 0;
        if (object.HasFixedSize())
        {
            error = "size= is only for string and Domain objects";
            return false;
        }
        // The bound on the size also keeps the cast to 32 bits below exact.
        if (!ParseNumber(text.substr(5), negative, size) || negative || size > CSimConfigFile::kMaxObjectSize)
        {
            error.Format("size= needs a size of at most %u bytes", CSimConfigFile::kMaxObjectSize);
            return false;
        }
        object.m_maxSize = static_cast<uint32_t>(size);
        return true;
    }
    if (text.compare(0, 6, "range=") == 0)
    {
        // For "range=-10..10" the search starts behind the equals sign and finds the dots at
        // position 9, so the low bound is the 3 characters "-10" and the high bound starts at
        // position 11.
        const size_t separator = text.find("..", 6);
        if (!IsSimIntegerType(object.m_type) || separator == std::string::npos)
        {
            error = "range=<low>..<high> is only for integer objects";
            return false;
        }
        // The bounds go through the parser that integer values use, so a bound outside the type's
        // own range is refused too.
        if (!ParseInteger(text.substr(6, separator - 6), object.m_type, object.m_low, error) ||
            !ParseInteger(text.substr(separator + 2), object.m_type, object.m_high, error))
        {
            return false;
        }
        // The bounds are held as 64-bit patterns. Compared unsigned, the pattern of -10 would be
        // larger than that of 10, so signed types need the casts.
        const bool ordered = IsSimSignedType(object.m_type)
                                 ? static_cast<int64_t>(object.m_low) <= static_cast<int64_t>(object.m_high)
                                 : object.m_low <= object.m_high;
        if (!ordered)
        {
            error = "range= needs the low value first";
            return false;
        }
        // Set only when both bounds are read and in order.
        object.m_hasRange = true;
        return true;
    }
    error = CStdStr("unknown option: " + MakeSimPrintable(text));
    return false;
}

// Fills the object field by field in a fixed order: the type has to be known before the value, and
// the value before the options. Size and range are checked against the value at the end, so the
// options may come in either order.
bool ParseObject(const std::vector<CToken>& tokens, CSimObject& object, CStdStr& error)
{
    if (tokens.size() < 6)
    {
        error = "an object line reads: Object <index> <subindex> <type> <access> <value> [options]";
        return false;
    }
    bool negative = false;
    uint64_t number = 0;
    // Token 0 is the keyword. Quoted numbers are refused, and the bound makes the cast to the
    // narrower field exact.
    if (tokens[1].quoted || !ParseNumber(tokens[1].text, negative, number) || negative || number > 0xFFFF)
    {
        error = "the index must be a number from 0 to 0xFFFF";
        return false;
    }
    object.m_index = static_cast<uint16_t>(number);
    if (tokens[2].quoted || !ParseNumber(tokens[2].text, negative, number) || negative || number > 0xFF)
    {
        error = "the subindex must be a number from 0 to 0xFF";
        return false;
    }
    object.m_subIndex = static_cast<uint8_t>(number);
    if (tokens[3].quoted || !FindSimDataType(tokens[3].text.c_str(), object.m_type))
    {
        error = CStdStr("unknown data type: " + MakeSimPrintable(tokens[3].text));
        return false;
    }
    if (tokens[4].quoted || !FindSimAccess(tokens[4].text.c_str(), object.m_access))
    {
        error = CStdStr("unknown access (ro, wo, rw or const): " + MakeSimPrintable(tokens[4].text));
        return false;
    }
    if (!ParseValue(tokens[5], object, error))
    {
        return false;
    }
    // Without size= an object of variable length can hold no more than its first value: "abc"
    // gives a maximum of 3 bytes.
    object.m_maxSize = object.HasFixedSize() ? GetSimDataTypeSize(object.m_type) : static_cast<uint32_t>(object.m_value.size());
    for (size_t i = 6; i < tokens.size(); ++i)
    {
        if (tokens[i].quoted)
        {
            error = "options are not quoted";
            return false;
        }
        if (!ParseOption(tokens[i].text, object, error))
        {
            return false;
        }
    }
    // Can fail only when size= made the maximum smaller than the value that was given.
    if (object.m_value.size() > object.m_maxSize)
    {
        error = "the value is longer than size=";
        return false;
    }
    // A result of 0 means that the value is accepted.
    if (CSimObjectDictionary::CheckRange(object, object.m_value) != 0)
    {
        error = "the value lies outside range=";
        return false;
    }
    // Taken last, so the default is a value that has passed the checks above.
    object.m_defaultValue = object.m_value;
    return true;
}

// Node <network> <node id>: the objects that follow are that node's; a node named again goes on.
bool ParseFile(const std::vector<CToken>& tokens, CSimDeviceConfig& config, CStdStr& error)
{
    // Reads a File line. The file's content is not in the configuration, only its size; the bytes
    // are made up below. The name may be quoted, so it can hold blanks.
    bool negative = false;
    uint64_t size = 0;
    if (tokens.size() != 3 || tokens[1].text.empty() || tokens[2].quoted ||
        !ParseNumber(tokens[2].text, negative, size) || negative || size > CSimConfigFile::kMaxObjectSize)
    {
        error.Format("a file line reads: File <name> <size of at most %u bytes>", CSimConfigFile::kMaxObjectSize);
        return false;
    }
    // Allocates the full size at once, which is why the size was limited first.
    CSimFileConfig file{tokens[1].text, std::vector<uint8_t>(size)};
    for (size_t i = 0; i < file.m_content.size(); ++i)
    {
        // A repeatable pattern, cut to 8 bits. i * 7 alone would repeat every 256 bytes; the added
        // block number shifts each block by one, so byte 0 is 0 while byte 256 is 1792 + 1, which
        // leaves 1. Blocks in the wrong order therefore show up in a comparison.
        file.m_content[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    }
    config.m_files.push_back(std::move(file));
    return true;
}

bool ParseNode(const std::vector<CToken>& tokens, CSimDeviceConfig& config, CStdStr& error)
{
    bool negative = false;
    uint64_t network = 0;
    uint64_t nodeId = 0;
    // Both numbers share the variable negative, so the sign of the network is tested before the
    // second ParseNumber overwrites it.
    if (tokens.size() != 3 || tokens[1].quoted || tokens[2].quoted || !ParseNumber(tokens[1].text, negative, network) ||
        negative || network > 0xFFFF || !ParseNumber(tokens[2].text, negative, nodeId) || negative || nodeId < 1 ||
        nodeId > 127)
    {
        error = "the node line reads: Node <network 0..65535> <node id 1..127>";
        return false;
    }
    for (auto node = config.m_nodes.begin(); node != config.m_nodes.end(); ++node)
    {
        if (node->m_network == network && node->m_nodeId == nodeId)
        {
            // ParseLine adds objects to the last node of the list, so a node that is named again
            // moves to the end with the objects it has: after the lines A, B, A the list holds B,
            // A. The erase makes the iterator invalid, so the function must return without going
            // on with the loop.
            CSimNodeConfig again = std::move(*node);
            config.m_nodes.erase(node);
            config.m_nodes.push_back(std::move(again));
            return true;
        }
    }
    CSimNodeConfig node;
    node.m_network = static_cast<uint16_t>(network);
    node.m_nodeId = static_cast<uint8_t>(nodeId);
    config.m_nodes.push_back(std::move(node));
    return true;
}

// Handles one line without its line end. The flag hasFamily belongs to Parse and lives across the
// lines, which is how a second Family line is noticed.
bool ParseLine(const std::string& line, CSimDeviceConfig& config, bool& hasFamily, CStdStr& error)
{
    // The unsigned type matters: as a signed char, bytes from 0x80 up would be negative and be
    // refused as control characters. The check covers comments too.
    for (unsigned char character : line)
    {
        if (character < 0x20 && character != '\t')
        {
            error = "the line holds a control character";
            return false;
        }
    }
    std::vector<CToken> tokens;
    if (!Tokenize(line, tokens, error))
    {
        return false;
    }
    // A blank line or one with only a comment has no tokens and is accepted.
    if (tokens.empty())
    {
        return true;
    }
    // Keywords are matched without regard to case, but only when bare; a quoted "Family" ends in
    // the error at the end.
    if (!tokens[0].quoted && StringCompareNoCase(tokens[0].text.c_str(), "Family") == 0)
    {
        if (hasFamily)
        {
            error = "a second Family line";
            return false;
        }
        if (tokens.size() != 2 || tokens[1].quoted)
        {
            error = "the family line reads: Family <name>";
            return false;
        }
        config.m_family = CStdStr(tokens[1].text);
        hasFamily = true;
        return true;
    }
    if (!tokens[0].quoted && StringCompareNoCase(tokens[0].text.c_str(), "Node") == 0)
    {
        return ParseNode(tokens, config, error);
    }
    if (!tokens[0].quoted && StringCompareNoCase(tokens[0].text.c_str(), "File") == 0)
    {
        return ParseFile(tokens, config, error);
    }
    if (!tokens[0].quoted && StringCompareNoCase(tokens[0].text.c_str(), "Object") == 0)
    {
        // A new object for each line, because ParseValue appends to its value.
        CSimObject object;
        if (!ParseObject(tokens, object, error))
        {
            return false;
        }
        // Objects after a Node line are that node's. A later line for the same object replaces
        // the earlier one, so that lines appended to a model change its objects.
        CSimObjectDictionary& dictionary = config.m_nodes.empty() ? config.m_dictionary : config.m_nodes.back().m_dictionary;
        if (!dictionary.Add(object))
        {
            *dictionary.Get(object.m_index, object.m_subIndex) = object;
        }
        return true;
    }
    error = CStdStr("a line begins with Family, Node, Object or File, not " + MakeSimPrintable(tokens[0].text));
    return false;
}
} // namespace

// Fills the configuration from text that is already in memory; the source name serves only the
// messages. After a failure the configuration holds what the lines before the bad one gave.
bool CSimConfigFile::Parse(const std::string& text, const CStdStr& sourceName, CSimDeviceConfig& config,
                           CStdStr& error)
{
    // Drops the content of an earlier use, so that objects and nodes do not pile up.
    config = CSimDeviceConfig();
    bool hasFamily = false;
    unsigned lineNumber = 0;
    size_t start = 0;
    while (start < text.size())
    {
        // The last line needs no newline; when there is one, the loop ends behind it without an
        // extra empty line.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        // Removes the carriage return of a Windows line end, which ParseLine would refuse as a
        // control character.
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        // Counted before the line is read, and blank lines and comments count too, so the number
        // matches what an editor shows.
        ++lineNumber;
        CStdStr reason;
        if (!ParseLine(line, config, hasFamily, reason))
        {
            error.Format("%s:%u: %s", sourceName.c_str(), lineNumber, reason.c_str());
            return false;
        }
        start = end + 1;
    }
    // Can be known only after the last line, since the Family line may stand anywhere in the text.
    if (!hasFamily)
    {
        error.Format("%s: no Family line", sourceName.c_str());
        return false;
    }
    return true;
}

// Parses only when the file was read in full. The path is made printable because it becomes part
// of the messages.
bool CSimConfigFile::Load(const std::string& path, CSimDeviceConfig& config, CStdStr& error)
{
    std::string text;
    return ReadFileText(path, text, error) && Parse(text, MakeSimPrintable(path), config, error);
}

// Appends to the text, so the caller passes an empty one. After a failure the text may hold part
// of the file.
bool CSimConfigFile::ReadFileText(const std::string& path, std::string& text, CStdStr& error)
{
    const CStdStr printablePath = MakeSimPrintable(path);
    // Non-blocking, so that a FIFO or a device given as the file cannot stall the open.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
    {
        error.Format("%s: cannot open: %s", printablePath.c_str(), std::strerror(errno));
        return false;
    }
    struct stat status = {};
    // Looks at the opened descriptor, not at the path, so the test applies to the same file that
    // is read below.
    bool readOk = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= kMaxFileSize;
    if (!readOk)
    {
        error.Format("%s: not a regular file of at most %u bytes", printablePath.c_str(), kMaxFileSize);
    }
    else
    {
        char buffer[4096];
        for (;;)
        {
            const ssize_t count = read(fd, buffer, sizeof(buffer));
            // A signal can interrupt the read before data arrives, which is no error, so it is
            // tried again.
            if (count < 0 && errno == EINTR)
            {
                continue;
            }
            if (count < 0)
            {
                error.Format("%s: cannot read: %s", printablePath.c_str(), std::strerror(errno));
                readOk = false;
                break;
            }
            if (count == 0)
            {
                break;
            }
            text.append(buffer, static_cast<size_t>(count));
            // The file may grow after its size was taken, so the limit is tested again after each
            // block. The text can exceed it by at most one buffer before reading stops.
            if (text.size() > kMaxFileSize)
            {
                error.Format("%s: longer than %u bytes", printablePath.c_str(), kMaxFileSize);
                readOk = false;
                break;
            }
        }
    }
    // Success and the failures after the open meet here, so the descriptor is closed exactly once;
    // the message about a failed read was made earlier, while errno still belonged to it.
    close(fd);
    return readOk;
}

// Makes the parser of this unit's unnamed namespace available to other code, with the same rules:
// an even number of digits, no "hex:" prefix, and bytes appended to what is there.
bool ParseSimHexBytes(const std::string& text, std::vector<uint8_t>& bytes, CStdStr& error)
{
    return ParseHexBytes(text, bytes, error);
}
