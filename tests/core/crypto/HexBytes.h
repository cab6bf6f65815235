// Hexadecimal text to bytes and back, for the test vectors of the cipher tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

// Two digits make one byte, so text of odd length is rejected before any conversion. Empty text
// gives an empty vector.
inline std::vector<uint8_t> FromHex(const std::string& text)
{
    if (text.size() % 2 != 0)
    {
        throw std::invalid_argument("odd hex text");
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); i += 2)
    {
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

inline std::string ToHex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    // Room for two digits and the terminating zero that snprintf writes.
    char digits[3];
    for (uint8_t byte : bytes)
    {
        // The width keeps leading zeros, so 5 becomes "05"; the digits are lower case, as in the
        // expected texts.
        std::snprintf(digits, sizeof(digits), "%02x", byte);
        text += digits;
    }
    return text;
}
