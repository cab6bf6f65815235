// The named error codes against the text tables: every constant of ErrorCodes.h (read from the
// header itself, so a constant added later is checked too) names a code that has a text, no two
// constants share a code, and every code of the library's own tables has a constant.
#include "core/error/ErrorCodes.h"
#include "core/error/ErrorTextTables.h"
#include "core/error/ErrorTexts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <fstream>
#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <string>

namespace
{
// Name and value of every `constexpr uint32_t kName = 0x...;` line of the header.
std::string ReadHeader()
{
    std::ifstream file(std::string(TARVEX_TEST_SOURCE_DIR) + "/core/error/ErrorCodes.h");
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

std::map<std::string, uint32_t> ReadNamedCodes()
{
    const std::string text = ReadHeader();
    const std::regex constant(R"(constexpr\s+uint32_t\s+(k\w+)\s*=\s*0x([0-9A-Fa-f]+)\s*;)");
    std::map<std::string, uint32_t> codes;
    for (std::sregex_iterator it(text.begin(), text.end(), constant), end; it != end; ++it)
    {
        codes[(*it)[1].str()] = static_cast<uint32_t>(std::stoul((*it)[2].str(), nullptr, 16));
    }
    return codes;
}

bool HasLibraryText(uint32_t code)
{
    CStdStr text;
    return GetLibraryErrorText(code, &text) || GetInterfaceErrorText(code, &text) ||
           GetProtocolErrorText(code, &text) || GetDeviceLevelErrorText(code, &text) ||
           GetDeviceCommunicationErrorText(code, &text);
}
}

TEST(ErrorCodes, EveryConstantHasATextAndACodeOfItsOwn)
{
    const std::map<std::string, uint32_t> codes = ReadNamedCodes();
    ASSERT_FALSE(codes.empty());
    // A constant written another way (decimal, an expression) would escape the checks below.
    const std::string header = ReadHeader();
    const std::regex anyConstant(R"(\bconstexpr\b)");
    EXPECT_EQ(static_cast<size_t>(std::distance(std::sregex_iterator(header.begin(), header.end(), anyConstant),
                                                std::sregex_iterator())),
              codes.size());
    std::map<uint32_t, std::string> names;
    for (const auto& [name, code] : codes)
    {
        EXPECT_TRUE(HasLibraryText(code)) << name << " = 0x" << std::hex << code << " has no text";
        const auto [other, inserted] = names.emplace(code, name);
        EXPECT_TRUE(inserted) << name << " and " << other->second << " share 0x" << std::hex << code;
    }
}

TEST(ErrorCodes, EveryLibraryTableCodeHasAConstant)
{
    std::map<uint32_t, std::string> names;
    for (const auto& [name, code] : ReadNamedCodes())
    {
        names.emplace(code, name);
    }
    for (const std::span<const CErrorTextEntry> table :
         {std::span<const CErrorTextEntry>(kLibraryErrorTexts), std::span<const CErrorTextEntry>(kInterfaceErrorTexts),
          std::span<const CErrorTextEntry>(kProtocolErrorTexts), std::span<const CErrorTextEntry>(kDeviceLevelErrorTexts)})
    {
        for (const CErrorTextEntry& entry : table)
        {
            EXPECT_TRUE(names.contains(entry.code))
                << "0x" << std::hex << entry.code << " \"" << entry.text << "\" has no constant";
        }
    }
}
