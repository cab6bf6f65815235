#include "core/crypto/FlashSection.h"

#include <gtest/gtest.h>

TEST(FlashSection, NameSuffixIsTheThreeCharactersAfterTheLastUnderscore)
{
    const struct
    {
        const char* name;
        const char* suffix;
    } cases[] = {
        {"Boot_CRC", "CRC"}, {"Boot_crc", "crc"}, {"A_B_CRC", "CRC"}, {"_CRC", "CRC"}, {"App_CRC_x", ""},
        {"Boot_CRC1", ""},   {"Boot_CR", ""},     {"Main", ""},       {"", ""},         {"Boot_", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFlashSection section;
        section.m_name = c.name;
        CStdStr suffix("old");
        EXPECT_TRUE(GetSectionNameSuffix(section, suffix));
        EXPECT_EQ(suffix, c.suffix);
    }
}
