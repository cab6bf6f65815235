/*
 * Checks the small records of a parameter description: whether a fieldbus or controller type is
 * marked as not available, a baud rate, and user levels with their passwords. The restriction test
 * builds records from two texts and reads the resulting flag, once through a clone. The user level
 * test fills one list, copies it into a second and compares the two position by position, then
 * looks at every way a password can be turned into text.
 */
#include "parameters/model/CanBaudrate.h"
#include "parameters/model/ParameterFieldbus.h"
#include "parameters/model/UserLevels.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(DescriptionRecords, RestrictionsCompareWithoutCase)
{
    EXPECT_EQ(CParameterFieldbus("EtherCAT", "NotAvailable").IsNotAvailable(), 1);
    EXPECT_EQ(CParameterFieldbus("EtherCAT", "notavailable").IsNotAvailable(), 1);
    EXPECT_EQ(CParameterFieldbus("EtherCAT", "Available").IsNotAvailable(), 0);
    const CParameterControllerType controller("Position", "NOTAVAILABLE");
    std::unique_ptr<CParameterControllerType> clone(controller.Clone());
    EXPECT_EQ(clone->GetType(), "Position");
    EXPECT_EQ(clone->IsNotAvailable(), 1);
    EXPECT_EQ(CCanBaudrate(125).GetKilobitsPerSecond(), 125);
}

TEST(DescriptionRecords, UserLevelCopiesKeepOrderAndFieldsButNeverShowPasswords)
{
    CUserLevels levels;
    for (const char* name : {"Operator", "Service", "Maker"})
    {
        SUserLevel level;
        level.uniqueID = name;
        level.labels.SetLabel("en", CStdStr(name) + " level", 0);
        level.role = CStdStr("role-") + name;
        level.password = CPasswordText(CStdStr("secret-") + name);
        levels.Append(level);
    }
    CUserLevels copy;
    copy.CopyFrom(levels);
    ASSERT_EQ(copy.GetLevels().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const SUserLevel& original = *levels.GetLevels()[i];
        const SUserLevel& copied = *copy.GetLevels()[i];
        EXPECT_EQ(copied.uniqueID, original.uniqueID);
        EXPECT_EQ(copied.labels.GetLabel(), original.labels.GetLabel());
        EXPECT_EQ(copied.role, original.role);
        EXPECT_EQ(copied.password, original.password);
        // Equal fields could also come from shared objects, so the addresses must differ too.
        EXPECT_NE(copy.GetLevels()[i].get(), levels.GetLevels()[i].get());
    }
    const CPasswordText& password = copy.GetLevels()[1]->password;
    EXPECT_EQ(password.Reveal(), "secret-Service");
    EXPECT_EQ(password.GetDisplayText(), "****");
    std::ostringstream stream;
    stream << password;
    EXPECT_EQ(stream.str(), "****");
    // googletest prints the operands of a failed expectation this way, so a failure message shows
    // the mask as well.
    EXPECT_EQ(testing::PrintToString(password), "****");
}
