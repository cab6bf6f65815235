// The value types that tarvex-settings reads and writes, by the registry's names (REG_SZ,
// REG_DWORD, REG_BINARY), and the texts of their data: a string as it is, a DWORD in decimal or
// with "0x" in hexadecimal, binary data as pairs of hexadecimal digits. The data is encoded as the
// library stores it: a string with its terminating zero byte (an empty one without data), a DWORD
// as four little-endian bytes.
#pragma once

#include <cstdint>
#include <string>

class CSettingsValueText
{
public:
    // The type of the name (compared without case); false for a name of no type the tool knows.
    static bool ParseTypeName(const std::string& name, uint32_t& type);
    // The registry's name of the type; "0x%X" of a type the tool does not know.
    static std::string GetTypeName(uint32_t type);
    // The stored bytes of the text for the type; false, with the reason, when the text does not
    // fit the type.
    static bool ParseData(uint32_t type, const std::string& text, std::string& data, std::string& error);
    // The text of the stored bytes: a string up to its first zero byte, a DWORD of four bytes in
    // "0x%08X", anything else in hexadecimal digits.
    static std::string FormatData(uint32_t type, const std::string& data);
    // The names of the known types, for the help and the error texts.
    static std::string ListTypeNames();
};
