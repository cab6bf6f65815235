/*
 * Downloads small object files through a device that carries one communication rule, and compares
 * the writes with what that rule should send over the given connection. The device's walk comes
 * first: it writes the entries the rule does not claim, and then the rule writes its own objects
 * in its own order, depending on the stack name, the interface name and its option. A table covers
 * the families and their connections, while single tests cover data width, refused writes, a stop,
 * an unknown connection and a rule without a wrapper. The rule has to be on the device before the
 * download starts, since it collects its objects during the walk.
 */
#include "exportimport/engine/exceptions/BrelCommunicationParameterException.h"
#include "exportimport/engine/exceptions/Kora2CommunicationParameterException.h"
#include "exportimport/engine/exceptions/Kora4CommunicationParameterException.h"
#include "exportimport/engine/exceptions/KoraCommunicationParameterException.h"
#include "exportimport/engine/exceptions/Lumo2CommunicationParameterException.h"
#include "exportimport/engine/exceptions/LumoCommunicationParameterException.h"
#include "exportimport/engine/exceptions/TorvCommunicationParameterException.h"
#include "exportimport/engine/exceptions/VintoCommunicationParameterException.h"
#include "tests/exportimport/engine/exceptions/RuleFixture.h"

using namespace ruletest;

namespace
{
using MakeRule = std::unique_ptr<CCommunicationParameterException> (*)();

// Each instance has the same signature whatever the rule class, so the table can hold plain
// function pointers to them.
template <class TRule>
std::unique_ptr<CCommunicationParameterException> Make()
{
    return std::make_unique<TRule>();
}

// The objects of the families' files, listed against their order of writing; the objects of a
// family's rule are all claimed, so the walk writes only the sub-index 1 entry of 0x2001.
const std::vector<uint16_t> kKoraFile = {0x2005, 0x2002, 0x2001, 0x2000};
// This family has its objects at 0x5000, 0x5001 and 0x5005 and shares just 0x2002 with the others.
const std::vector<uint16_t> kLumoFile = {0x5005, 0x2002, 0x5001, 0x5000};
const std::vector<uint16_t> kLumo2File = {0x2007, 0x2006, 0x2005, 0x2002, 0x2001, 0x2000};
const std::vector<uint16_t> kBrelFile = {0x2001, 0x2000};
// The files with a single object show that a rule leaves out what the file lacks and still writes
// the rest: 0x2007 does not depend on 0x2001 being there.
const std::vector<uint16_t> kLumo2BitRateOnly = {0x2001};
const std::vector<uint16_t> kLumo2WithoutBitRate = {0x2007};

// One row of the table: a rule, a file, a connection and the writes expected from them.
struct SCase
{
    const char* name;
    // A function rather than a rule, because the device takes the rule over and each run needs a
    // new one.
    MakeRule make;
    const std::vector<uint16_t>* file;
    // The name is compared with its case: "CANOPEN" does not count as "CANopen", and Kora4 then
    // writes 0x2001 as well.
    const char* stack;
    // For Lumo2 the interface matters within the same stack: over RS232 it writes 0x2006, over USB
    // 0x2002 and 0x2005 instead.
    const char* interfaceName;
    // With 0 the Kora rule drops 0x2001, and the Lumo2 rule drops 0x2001 and 0x2007. The remaining
    // objects are still written.
    int option;
    // The objects the rule writes, in order.
    std::vector<uint16_t> written;
};

// GoogleTest finds this by argument type and prints the name of a failed case. Without it the
// bytes of the struct would be printed.
void PrintTo(const SCase& test, std::ostream* stream)
{
    *stream << test.name;
}

// 0x2000, or 0x5000 for Lumo, is in most of the files but in no list of writes: the rule claims
// it, which keeps the walk from writing it, and does not send it itself.
const SCase kCases[] = {
    {"KoraOverSerialV2", Make<CKoraCommunicationParameterException>, &kKoraFile, "ZELTO SERIAL V2", "USB", 1,
     {0x2001, 0x2002, 0x2005}},
    {"KoraOverCanopen", Make<CKoraCommunicationParameterException>, &kKoraFile, "CANopen", "IXXAT", 1,
     {0x2002, 0x2005}},
    {"KoraOverRs232", Make<CKoraCommunicationParameterException>, &kKoraFile, "ZELTO_RS232", "RS232", 1, {0x2001}},
    {"KoraSwitchedOff", Make<CKoraCommunicationParameterException>, &kKoraFile, "ZELTO SERIAL V2", "USB", 0,
     {0x2002, 0x2005}},
    {"Kora2OverRs232", Make<CKora2CommunicationParameterException>, &kKoraFile, "ZELTO_RS232", "RS232", 1, {0x2001}},
    {"Kora4OverSerialV2", Make<CKora4CommunicationParameterException>, &kKoraFile, "ZELTO SERIAL V2", "USB", 1,
     {0x2001, 0x2005}},
    {"Kora4OverCanopen", Make<CKora4CommunicationParameterException>, &kKoraFile, "CANopen", "Kvaser", 1,
     {0x2002, 0x2005}},
    {"Kora4OverRs232", Make<CKora4CommunicationParameterException>, &kKoraFile, "ZELTO_RS232", "RS232", 1,
     {0x2001, 0x2002}},
    {"TorvOverCanopen", Make<CTorvCommunicationParameterException>, &kKoraFile, "CANopen", "NI", 1, {0x2002, 0x2005}},
    {"VintoOverSerialV2", Make<CVintoCommunicationParameterException>, &kKoraFile, "ZELTO SERIAL V2", "USB", 1,
     {0x2001, 0x2005}},
    // A stack name of another case is another stack.
    {"Kora4OverLowerCaseCanopen", Make<CKora4CommunicationParameterException>, &kKoraFile, "CANOPEN", "IXXAT", 1,
     {0x2001, 0x2002, 0x2005}},
    {"LumoOverCanopen", Make<CLumoCommunicationParameterException>, &kLumoFile, "CANopen", "Vector", 1,
     {0x2002, 0x5005}},
    {"LumoOverInfoteamSerial", Make<CLumoCommunicationParameterException>, &kLumoFile, "INFOTEAM SERIAL", "RS232", 1,
     {0x5001}},
    {"Lumo2OverSerialV2OnRs232", Make<CLumo2CommunicationParameterException>, &kLumo2File, "ZELTO SERIAL V2", "RS232",
     1, {0x2001, 0x2007, 0x2006}},
    {"Lumo2OverSerialV2OnUsb", Make<CLumo2CommunicationParameterException>, &kLumo2File, "ZELTO SERIAL V2", "USB", 1,
     {0x2001, 0x2007, 0x2002, 0x2005}},
    {"Lumo2OverCanopen", Make<CLumo2CommunicationParameterException>, &kLumo2File, "CANopen", "IXXAT", 1,
     {0x2002, 0x2005, 0x2006}},
    {"Lumo2SwitchedOff", Make<CLumo2CommunicationParameterException>, &kLumo2File, "ZELTO SERIAL V2", "USB", 0,
     {0x2002, 0x2005}},
    {"Lumo2BitRateAlone", Make<CLumo2CommunicationParameterException>, &kLumo2BitRateOnly, "ZELTO SERIAL V2", "USB",
     1, {0x2001}},
    {"Lumo2WithoutBitRate", Make<CLumo2CommunicationParameterException>, &kLumo2WithoutBitRate, "ZELTO SERIAL V2",
     "USB", 1, {0x2007}},
    {"BrelOverCanopen", Make<CBrelCommunicationParameterException>, &kBrelFile, "CANopen", "IXXAT", 1, {}},
    // The Brel rule has no switch.
    {"BrelSwitchedOff", Make<CBrelCommunicationParameterException>, &kBrelFile, "ZELTO SERIAL V2", "USB", 0,
     {0x2001}},
};

// RuleTest has no parameters of its own, so the interface that supplies GetParam is added here.
class CommunicationParameterExceptionTest : public RuleTest, public ::testing::WithParamInterface<SCase>
{
};

TEST_P(CommunicationParameterExceptionTest, WritesTheFamilysObjectsInItsOrderWhereTheConnectionAllows)
{
    const SCase& test = GetParam();
    std::unique_ptr<CCommunicationParameterException> rule = test.make();
    // The option has to be set before the rule is moved to the device, as the pointer is empty
    // afterwards.
    rule->SetOption(test.option);
    m_device.AddParameterException(std::move(rule));
    m_model.m_stackName = test.stack;
    m_model.m_interfaceName = test.interfaceName;
    std::vector<std::unique_ptr<CObjectEntry>> entries;
    // Another sub-index of these objects is not claimed: the walk writes it.
    entries.push_back(MakeObjectEntry(0x2001, 1, DataTypeUInt8, {0x11}));
    for (uint16_t index : *test.file)
    {
        // The low byte of the index serves as the value, 0x05 for 0x2005, so objects of one file
        // cannot be mixed up in the comparison.
        entries.push_back(MakeObjectEntry(index, 0, DataTypeUInt8, {static_cast<uint8_t>(index)}));
    }
    m_dictionary.Clear();
    for (const auto& entry : entries)
    {
        m_dictionary.AddEntry(entry.get());
    }
    EXPECT_TRUE(m_device.WriteObjectDictionary(&m_job, &m_dictionary, m_runFlag));
    // The unclaimed entry comes first because the rule writes after the walk has finished.
    std::vector<SWrite> expected = {{0x2001, 1, {0x11}}};
    for (uint16_t index : test.written)
    {
        expected.push_back({index, 0, {static_cast<uint8_t>(index)}});
    }
    EXPECT_EQ(TakeWrites(), expected);
    // The progress ends at 1000 even where the connection held objects back, since claimed objects
    // count whether or not they are written.
    EXPECT_EQ(m_progress.m_perMille.back(), 1000u);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(CommunicationParameterExceptionTest, CommunicationParameterExceptionTest,
                         ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SCase>& info) { return info.param.name; });

class CommunicationParameterExceptionRunTest : public RuleTest
{
};

// The bit rate entry has two bytes here and one byte in the other tests. The rule has to send the
// bytes of the entry and not a width of its own.
TEST_F(CommunicationParameterExceptionRunTest, BitRateAndNodeIdKeepTheWidthOfTheFilesEntry)
{
    AddRule<CKora4CommunicationParameterException>();
    m_model.m_stackName = "ZELTO_RS232";
    const auto bitRate = MakeObjectEntry(0x2001, 0, DataTypeUInt16, LittleEndian(0x0102, 2));
    const auto serial = MakeObjectEntry(0x2002, 0, DataTypeUInt32, LittleEndian(0x00C20100, 4));
    EXPECT_TRUE(Download({bitRate.get(), serial.get()}));
    EXPECT_EQ(TakeWrites(), (std::vector<SWrite>{Write(0x2001, 0, 0x0102, 2), Write(0x2002, 0, 0x00C20100, 4)}));
}

TEST_F(CommunicationParameterExceptionRunTest, FailedWriteIsReportedAndTheNextObjectsAreStillWritten)
{
    AddRule<CKoraCommunicationParameterException>();
    // The refused object is the first the rule writes, so 0x2002 shows that the rule goes on.
    m_model.RefuseWrites(0x2001, 0);
    const auto plain = MakeObjectEntry(0x3000, 1, DataTypeUInt8, {1});
    const auto bitRate = MakeObjectEntry(0x2001, 0, DataTypeUInt8, {2});
    const auto serial = MakeObjectEntry(0x2002, 0, DataTypeUInt8, {3});
    const auto command = MakeObjectEntry(0x2000, 0, DataTypeUInt8, {4});
    EXPECT_FALSE(Download({plain.get(), bitRate.get(), serial.get(), command.get()}));
    // The refused 0x2001 is listed because attempts are recorded. 0x2000 is missing because it is
    // claimed and not sent.
    EXPECT_EQ(TakeWrites(), (std::vector<SWrite>{Write(0x3000, 1, 1, 1), Write(0x2001, 0, 2, 1),
                                                 Write(0x2002, 0, 3, 1)}));
    EXPECT_EQ(ErrorObjects(), (std::vector<std::pair<uint16_t, uint8_t>>{{0x2001, 0}}));
    ASSERT_NE(FirstError(), nullptr);
    EXPECT_EQ(FirstError()->errorCode, CObjectDeviceModel::kRefusedCode);
    // One step for the plain write, one per object written, and the claimed 0x2000 at the end.
    EXPECT_EQ(m_progress.m_perMille, (std::vector<unsigned>{250, 500, 750, 1000}));
}

TEST_F(CommunicationParameterExceptionRunTest, StopSkipsTheRemainingWritesButNotTheirProgress)
{
    AddRule<CKoraCommunicationParameterException>();
    // The flag drops during the first write of the rule, so that write still completes and the
    // stop takes effect before 0x2002.
    m_model.m_onWrite = [this](uint16_t index, uint8_t) {
        if (index == 0x2001)
        {
            m_runFlag = 0;
        }
    };
    const auto bitRate = MakeObjectEntry(0x2001, 0, DataTypeUInt8, {2});
    const auto serial = MakeObjectEntry(0x2002, 0, DataTypeUInt8, {3});
    // A stop inside the rule is no failure of the download.
    EXPECT_TRUE(Download({bitRate.get(), serial.get()}));
    EXPECT_EQ(TakeWrites(), (std::vector<SWrite>{Write(0x2001, 0, 2, 1)}));
    // Two objects give 500 and 1000, the second without a write. The last 1000 is the closing
    // report, which has nothing left to add here.
    EXPECT_EQ(m_progress.m_perMille, (std::vector<unsigned>{500, 1000, 1000}));
}

TEST_F(CommunicationParameterExceptionRunTest, UnknownConnectionWritesNothingAndIsNoError)
{
    for (MakeRule make : {Make<CKora4CommunicationParameterException>, Make<CLumo2CommunicationParameterException>,
                          Make<CBrelCommunicationParameterException>})
    {
        // The rule of the pass before has to go, otherwise it would claim 0x2001 as well and the
        // pass would not test the new rule alone.
        m_device.DeleteParameterExceptions();
        m_device.AddParameterException(make());
        // The stack and interface names cannot be read now. The rule then writes nothing, and its
        // object is not handed back to the walk either.
        m_model.m_namesKnown = false;
        const auto bitRate = MakeObjectEntry(0x2001, 0, DataTypeUInt8, {2});
        EXPECT_TRUE(Download({bitRate.get()}));
        EXPECT_TRUE(TakeWrites().empty());
    }
    EXPECT_TRUE(ErrorObjects().empty());
}

// The rule is used without a device here, so it has no wrapper to ask for the connection or to
// write through.
TEST(CommunicationParameterExceptionUnbound, WritesNothingAndFailsWithoutAWrapper)
{
    CKora4CommunicationParameterException rule;
    const auto bitRate = MakeObjectEntry(0x2001, 0, DataTypeUInt8, {2});
    EXPECT_TRUE(rule.CollectObject(bitRate.get()));
    uint32_t position = 0;
    std::atomic<int> runFlag{1};
    // The job may be null. The failure comes from the missing wrapper, as the run flag is set.
    EXPECT_FALSE(rule.Execute(nullptr, position, runFlag));
    // The one claimed object still moves the position from 0 to 1, and the count is cleared
    // afterwards, so a failed run leaves no claims for the next one.
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(rule.GetCount(), 0u);
}
} // namespace
