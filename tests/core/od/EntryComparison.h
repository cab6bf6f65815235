// Field-by-field comparison of object dictionary entries for the tests of this folder.
#pragma once

#include "core/od/ObjectEntry.h"
#include "core/od/StructuredObjectEntry.h"

#include <gtest/gtest.h>

enum class ECompare
{
    // Every field that the archive form keeps (not the value, not the number format).
    Archive,
    // Every field that the XML form keeps: the archive's fields, and the number format where it
    // follows from a written DefaultValue.
    Xml,
};

inline void ExpectEntriesEqual(const CObjectEntryBase& expected, const CObjectEntryBase& actual, ECompare compare)
{
    SCOPED_TRACE(CStdStr().Format("entry 0x%.4X '%s'", expected.m_index, expected.m_parameterName.c_str()));
    ASSERT_EQ(expected.GetClassTag(), actual.GetClassTag());
    EXPECT_EQ(expected.m_index, actual.m_index);
    EXPECT_EQ(expected.m_parameterName, actual.m_parameterName);
    EXPECT_EQ(expected.m_objectType, actual.m_objectType);

    const auto* expectedPlain = dynamic_cast<const CObjectEntry*>(&expected);
    const auto* actualPlain = dynamic_cast<const CObjectEntry*>(&actual);
    if (expectedPlain != nullptr)
    {
        ASSERT_NE(actualPlain, nullptr);
        EXPECT_EQ(expected.m_userLevels, actual.m_userLevels);
        EXPECT_EQ(expectedPlain->m_subIndex, actualPlain->m_subIndex);
        EXPECT_EQ(expectedPlain->m_dataType, actualPlain->m_dataType);
        EXPECT_EQ(expectedPlain->m_accessType, actualPlain->m_accessType);
        EXPECT_EQ(expectedPlain->m_pdoMapping, actualPlain->m_pdoMapping);
        EXPECT_EQ(expectedPlain->m_lowLimit, actualPlain->m_lowLimit);
        EXPECT_EQ(expectedPlain->m_highLimit, actualPlain->m_highLimit);
        EXPECT_EQ(expectedPlain->m_defaultValue, actualPlain->m_defaultValue);
        EXPECT_EQ(expectedPlain->m_objFlags, actualPlain->m_objFlags);
        EXPECT_EQ(expectedPlain->m_unit, actualPlain->m_unit);
        EXPECT_EQ(expectedPlain->m_multiplier, actualPlain->m_multiplier);
        if (compare == ECompare::Xml && !expectedPlain->m_defaultValue.empty())
        {
            EXPECT_EQ(expectedPlain->m_numberFormat, actualPlain->m_numberFormat);
        }
        return;
    }
    // The XML form of a structured entry has no user levels.
    if (compare == ECompare::Archive)
    {
        EXPECT_EQ(expected.m_userLevels, actual.m_userLevels);
    }
    const auto& expectedSubEntries = dynamic_cast<const CStructuredObjectEntry&>(expected).GetSubEntries();
    const auto& actualSubEntries = dynamic_cast<const CStructuredObjectEntry&>(actual).GetSubEntries();
    ASSERT_EQ(expectedSubEntries.size(), actualSubEntries.size());
    for (size_t i = 0; i < expectedSubEntries.size(); ++i)
    {
        ExpectEntriesEqual(*expectedSubEntries[i], *actualSubEntries[i], compare);
    }
}
