/*
 * Translates between the texts of the command line or a listing and the bytes that the settings
 * store holds. One table, kValueTypes, serves the lookup of type names in both directions and
 * their listing, while ParseData and FormatData branch on the type themselves. The two are
 * counterparts, but a DWORD comes back in hexadecimal however it was given. No state is kept
 * between calls.
 */
#include "tools/settings/SettingsValueText.h"

#include "core/settings/SettingsKey.h"
#include "core/text/StdStr.h"

#include <charconv>

namespace
{
constexpr uint32_t kTypeBinary = 3;

struct SValueType
{
    const char* name;
    uint32_t type;
};

// A type added here is accepted by name at once, but ParseData would read its text as binary
// digits, because its last branch takes whatever is neither string nor DWORD.
constexpr SValueType kValueTypes[] = {
    {"REG_SZ", CSettingsKey::kTypeString},
    {"REG_DWORD", CSettingsKey::kTypeDword},
    {"REG_BINARY", kTypeBinary},
};

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
    {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F')
    {
        return digit - 'A' + 10;
    }
    if (digit >= 'a' && digit <= 'f')
    {
        return digit - 'a' + 10;
    }
    return -1;
}

bool ParseDword(const std::string& text, uint32_t& value)
{
    // The size test keeps a bare "0x" out: it is read as decimal, stops at the x and is refused.
    const bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hexadecimal ? 2 : 0);
    const char* end = text.data() + text.size();
    // Parsed in 64 bits so that 4294967296 can be read and then refused by the comparison; still
    // longer numbers fail in from_chars. A minus sign is refused too, as the target is unsigned.
    uint64_t parsed = 0;
    const auto [stop, error] = std::from_chars(begin, end, parsed, hexadecimal ? 16 : 10);
    if (begin == end || error != std::errc() || stop != end || parsed > 0xFFFFFFFFu)
    {
        return false;
    }
    value = static_cast<uint32_t>(parsed);
    return true;
}

std::string FormatHex(const std::string& data)
{
    std::string text;
    for (const char byte : data)
    {
        // Where char is signed, a byte such as 0xFF would be negative and index outside the
        // digits.
        const auto value = static_cast<unsigned char>(byte);
        text += kHexDigits[value >> 4];
        text += kHexDigits[value & 0x0F];
    }
    return text;
}
} // namespace

bool CSettingsValueText::ParseTypeName(const std::string& name, uint32_t& type)
{
    for (const SValueType& known : kValueTypes)
    {
        if (StringCompareNoCase(name.c_str(), known.name) == 0)
        {
            type = known.type;
            return true;
        }
    }
    return false;
}

std::string CSettingsValueText::GetTypeName(uint32_t type)
{
    for (const SValueType& known : kValueTypes)
    {
        if (known.type == type)
        {
            return known.name;
        }
    }
    CStdStr text;
    text.Format("0x%X", type);
    return text;
}

std::string CSettingsValueText::ListTypeNames()
{
    std::string names;
    for (const SValueType& known : kValueTypes)
    {
        names += names.empty() ? "" : ", ";
        names += known.name;
    }
    return names;
}

bool CSettingsValueText::ParseData(uint32_t type, const std::string& text, std::string& data, std::string& error)
{
    data.clear();
    if (type == CSettingsKey::kTypeString)
    {
        // As the library writes a text: with its terminating zero, an empty one without data.
        if (!text.empty())
        {
            // The size plus one takes in the terminating zero of c_str: "AB" is stored as 41 42
            // 00.
            data.assign(text.c_str(), text.size() + 1);
        }
        return true;
    }
    if (type == CSettingsKey::kTypeDword)
    {
        uint32_t value = 0;
        if (!ParseDword(text, value))
        {
            error = "\"" + text + "\" is no REG_DWORD: give a number from 0 to 4294967295, or 0x0 to 0xFFFFFFFF";
            return false;
        }
        // The lowest byte goes first: 0x01020304 becomes 04 03 02 01.
        for (int shift = 0; shift < 32; shift += 8)
        {
            data += static_cast<char>((value >> shift) & 0xFF);
        }
        return true;
    }
    // An empty text passes and gives a value without data.
    if (text.size() % 2 != 0)
    {
        error = "\"" + text + "\" is no REG_BINARY: give pairs of hexadecimal digits, such as 0A1B";
        return false;
    }
    for (size_t i = 0; i < text.size(); i += 2)
    {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        // On failure data may already hold the bytes of the pairs before the wrong one, so it
        // counts only when the answer is true.
        if (high < 0 || low < 0)
        {
            error = "\"" + text + "\" is no REG_BINARY: give pairs of hexadecimal digits, such as 0A1B";
            return false;
        }
        data += static_cast<char>(high * 16 + low);
    }
    return true;
}

std::string CSettingsValueText::FormatData(uint32_t type, const std::string& data)
{
    if (type == CSettingsKey::kTypeString)
    {
        return data.substr(0, data.find('\0'));
    }
    // A DWORD whose data is not four bytes long falls through to plain hexadecimal digits.
    if (type == CSettingsKey::kTypeDword && data.size() == 4)
    {
        uint32_t value = 0;
        // Starts at the highest byte, the last one stored, to undo the order that ParseData
        // writes.
        for (int i = 3; i >= 0; --i)
        {
            value = (value << 8) | static_cast<unsigned char>(data[i]);
        }
        CStdStr text;
        text.Format("0x%08X", value);
        return text;
    }
    return FormatHex(data);
}
