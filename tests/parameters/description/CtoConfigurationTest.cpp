// CTO configurations: reading the ctoConfigurationList of a DeviceManager element, where the
// first bad configuration ends the list, copies, and passwords that are never shown.
#include "core/xml/XmlHandle.h"
#include "parameters/description/CtoConfiguration.h"
#include "parameters/description/CtoConfigurationList.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
// Covers the variants of a valid configuration: a password, a hexadecimal and a negative
// enumValue, and one parameter with a varDeclarationIDRef next to one without.
const char* kGood = "<ctoConfiguration uniqueID=\"CTO_A\"><ctoPassword>s3cret-A</ctoPassword>"
                    "<ctoParameter enum=\"Speed\" enumValue=\"0x10\"><paramIDRef uniqueIDRef=\"PARAM_A\"/>"
                    "<varDeclarationIDRef uniqueIDRef=\"VAR_A\"/></ctoParameter>"
                    "<ctoParameter enum=\"Torque\" enumValue=\"-3\"><paramIDRef uniqueIDRef=\"PARAM_B\"/></ctoParameter>"
                    "</ctoConfiguration>";
// Valid as well, since the password is optional. Placed behind a bad configuration, it shows
// whether reading went on.
const char* kNoPassword = "<ctoConfiguration uniqueID=\"CTO_B\"><ctoParameter enum=\"E\" enumValue=\"1\">"
                          "<paramIDRef uniqueIDRef=\"PARAM_C\"/></ctoParameter></ctoConfiguration>";

// Reads the list under a DeviceManager element; the cursor must end on DeviceManager.
int ReadList(const std::string& list, CCtoConfigurationList& configurations)
{
    // The "after" element is a child of DeviceManager and a sibling of the list, so the check
    // below finds it only if Read has put the cursor back on DeviceManager. An empty list argument
    // gives a DeviceManager without any ctoConfigurationList.
    const std::string text = "<DeviceManager>" + list + "<after/></DeviceManager>";
    CXmlHandle cursor;
    EXPECT_TRUE(cursor.ParseBuffer(text.c_str(), text.size()));
    // Read expects the cursor on the DeviceManager element, so it is set to the start of the
    // parsed document first.
    cursor.ResetCursor();
    const int answer = configurations.Read(cursor);
    EXPECT_TRUE(cursor.HasChildElement("after", 0)) << "the cursor moved";
    return answer;
}

// Wraps the configurations in the given order, which matters to the tests that put a bad one
// between two good ones.
std::string List(std::initializer_list<std::string> configurations)
{
    std::string text = "<ctoConfigurationList>";
    for (const std::string& configuration : configurations)
    {
        text += configuration;
    }
    return text + "</ctoConfigurationList>";
}

// Puts the parameter text into a configuration with a valid uniqueID, so that the parameter is the
// only thing wrong with it. The text may hold several ctoParameter elements.
std::string WithParameter(const std::string& parameter)
{
    return "<ctoConfiguration uniqueID=\"CTO_X\">" + parameter + "</ctoConfiguration>";
}
}

TEST(CtoConfiguration, AListReadsItsConfigurationsAndParameters)
{
    CCtoConfigurationList list;
    ASSERT_EQ(ReadList(List({kGood, kNoPassword}), list), 1);
    ASSERT_EQ(list.GetConfigurations().size(), 2u);
    const CCtoConfiguration& first = *list.GetConfigurations()[0];
    EXPECT_EQ(first.GetUniqueID(), "CTO_A");
    ASSERT_NE(first.GetPassword(), nullptr);
    EXPECT_EQ(first.GetPassword()->GetPassword().Reveal(), "s3cret-A");
    ASSERT_EQ(first.GetParameters().size(), 2u);
    EXPECT_EQ(first.GetParameters()[0]->GetEnum(), "Speed");
    // "0x10" is read as hexadecimal, 16, and "-3" below as a signed decimal number.
    EXPECT_EQ(first.GetParameters()[0]->GetEnumValue(), 16);
    EXPECT_EQ(first.GetParameters()[0]->GetReference().GetUniqueIDRef(), "PARAM_A");
    EXPECT_EQ(first.GetParameters()[0]->GetReference().GetVarDeclarationIDRef(), "VAR_A");
    EXPECT_EQ(first.GetParameters()[1]->GetEnumValue(), -3);
    // The two optional parts report their absence differently: a missing varDeclarationIDRef is an
    // empty string, a missing password a null pointer, so callers must check the pointer before
    // use.
    EXPECT_EQ(first.GetParameters()[1]->GetReference().GetVarDeclarationIDRef(), "");
    EXPECT_EQ(list.GetConfigurations()[1]->GetPassword(), nullptr);

    CCtoConfigurationList empty;
    // A DeviceManager without the list and one with an empty list both count as success and add no
    // configuration.
    EXPECT_EQ(ReadList("", empty), 1);
    EXPECT_EQ(ReadList("<ctoConfigurationList/>", empty), 1);
    EXPECT_TRUE(empty.GetConfigurations().empty());
}

TEST(CtoConfiguration, TheFirstBadConfigurationEndsTheList)
{
    struct SCase
    {
        const char* name;
        std::string bad;
    };
    // Each case breaks one rule of an otherwise valid configuration. 0x100000000 is 2^32, one more
    // than 32 bits can hold, and "12abc" would pass as 12 if the conversion simply stopped at the
    // first character that is not a digit. In the last case the second parameter lacks its
    // paramIDRef, which must discard the whole configuration and not leave it with one parameter.
    const SCase cases[] = {
        {"no uniqueID", "<ctoConfiguration><ctoParameter enum=\"E\" enumValue=\"1\"><paramIDRef uniqueIDRef=\"P\"/>"
                        "</ctoParameter></ctoConfiguration>"},
        {"no ctoParameter", "<ctoConfiguration uniqueID=\"CTO_X\"><ctoPassword>x</ctoPassword></ctoConfiguration>"},
        {"enumValue not a number",
         WithParameter("<ctoParameter enum=\"E\" enumValue=\"fast\"><paramIDRef uniqueIDRef=\"P\"/></ctoParameter>")},
        {"enumValue beyond 32 bits",
         WithParameter("<ctoParameter enum=\"E\" enumValue=\"0x100000000\"><paramIDRef uniqueIDRef=\"P\"/></ctoParameter>")},
        {"enumValue with trailing text",
         WithParameter("<ctoParameter enum=\"E\" enumValue=\"12abc\"><paramIDRef uniqueIDRef=\"P\"/></ctoParameter>")},
        {"no enum", WithParameter("<ctoParameter enumValue=\"1\"><paramIDRef uniqueIDRef=\"P\"/></ctoParameter>")},
        {"no paramIDRef", WithParameter("<ctoParameter enum=\"E\" enumValue=\"1\"/>")},
        {"paramIDRef without uniqueIDRef", WithParameter("<ctoParameter enum=\"E\" enumValue=\"1\"><paramIDRef/></ctoParameter>")},
        {"varDeclarationIDRef without uniqueIDRef",
         WithParameter("<ctoParameter enum=\"E\" enumValue=\"1\"><paramIDRef uniqueIDRef=\"P\"/><varDeclarationIDRef/>"
                       "</ctoParameter>")},
        {"a bad second parameter drops the good first one",
         WithParameter("<ctoParameter enum=\"E\" enumValue=\"1\"><paramIDRef uniqueIDRef=\"P\"/></ctoParameter>"
                       "<ctoParameter enum=\"E\" enumValue=\"1\"/>")},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCtoConfigurationList list;
        // The bad configuration stands between two good ones. The answer is 0, yet the first one
        // stays in the list; the bad one is left out and the good one after it is not reached, so
        // the size is 1 and not 2.
        EXPECT_EQ(ReadList(List({kGood, c.bad, kNoPassword}), list), 0);
        ASSERT_EQ(list.GetConfigurations().size(), 1u);
        EXPECT_EQ(list.GetConfigurations()[0]->GetUniqueID(), "CTO_A");
    }
}

TEST(CtoConfiguration, CopiesAreDeepAndKeepOrPassOverThePassword)
{
    // Held by pointer so that the source can be destroyed before the copy is checked; a copy that
    // still pointed into it would be reading freed objects.
    auto source = std::make_unique<CCtoConfigurationList>();
    ASSERT_EQ(ReadList(List({kGood, kNoPassword}), *source), 1);
    CCtoConfigurationList copy;
    // The target already holds one configuration. CopyFrom must replace it, so the size afterwards
    // is 2 and not 3.
    ASSERT_EQ(ReadList(List({kNoPassword}), copy), 1);
    copy.CopyFrom(*source);
    // Copying a list onto itself must change nothing. Clearing the target before reading the
    // source would empty the list here.
    copy.CopyFrom(copy);
    source.reset();
    ASSERT_EQ(copy.GetConfigurations().size(), 2u);
    const CCtoConfiguration& first = *copy.GetConfigurations()[0];
    ASSERT_NE(first.GetPassword(), nullptr);
    EXPECT_EQ(first.GetPassword()->GetPassword().Reveal(), "s3cret-A");
    EXPECT_EQ(first.GetParameters()[0]->GetReference().GetVarDeclarationIDRef(), "VAR_A");
    EXPECT_EQ(first.GetParameters()[1]->GetEnum(), "Torque");
    EXPECT_EQ(copy.GetConfigurations()[1]->GetPassword(), nullptr);

    CCtoConfiguration withPassword;
    withPassword.CopyFrom(first);
    // The second copy comes from a configuration without a password, so the one taken over before
    // must go. The parameters are replaced too: two from the first copy, then one, not three.
    withPassword.CopyFrom(*copy.GetConfigurations()[1]);
    EXPECT_EQ(withPassword.GetPassword(), nullptr);
    EXPECT_EQ(withPassword.GetUniqueID(), "CTO_B");
    EXPECT_EQ(withPassword.GetParameters().size(), 1u);
}

TEST(CtoConfiguration, PasswordsAreNeverShown)
{
    CCtoConfigurationList list;
    ASSERT_EQ(ReadList(List({kGood}), list), 1);
    const CCtoPassword& password = *list.GetConfigurations()[0]->GetPassword();
    std::ostringstream stream;
    // Streams the password element and the password value inside it, as both could end up in a
    // log. The mask is four stars although the password has eight characters, so it does not give
    // the length away.
    stream << password << ' ' << password.GetPassword();
    EXPECT_EQ(stream.str(), "**** ****");
    // GoogleTest prints values through PrintToString when an expectation fails, so this form must
    // be masked too, or a failing test would write the password into its output. The plain text is
    // read through Reveal() in the tests above.
    EXPECT_EQ(::testing::PrintToString(password), "****");
    EXPECT_EQ(::testing::PrintToString(password.GetPassword()), "****");
    EXPECT_EQ(password.GetPassword().GetDisplayText(), "****");
}
