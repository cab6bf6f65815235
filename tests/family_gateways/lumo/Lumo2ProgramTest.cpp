/*
 * Runs commands through the Lumo2 PLC gateway against a scripted DCS layer and compares each
 * command's status, error code and return values with the object accesses the layer recorded. The
 * fixture gives the commands their node and the gateway a manual clock, so waits of many seconds
 * take no real time. Scripted objects keep their bytes and error codes between commands of one
 * test, while ClearCalls empties just the journal; several tests depend on values left by an
 * earlier step.
 */
#include "family_gateways/lumo/GatewayPlc2ToLumo2.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "tests/family_gateways/lumo/LumoProjectFolder.h"
#include "tests/family_gateways/lumo/LumoTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using namespace LumoTest;

// Goes into both the NodeId parameter and the address of the scripted objects; the two must agree
// for a command to reach the objects a test sets up.
constexpr uint8_t kNode = 3;
using Writes = std::vector<std::pair<uint32_t, uint32_t>>;

// The Lumo2 PLC gateway on the scripted layer, time kept by a manual clock.
class Lumo2ProgramTest : public CLumoScriptedTest<CGatewayPlc2ToLumo2>
{
protected:
    void SetUp() override
    {
        m_layer = {{"NodeId", Byte(kNode)}};
        // Must come before the first command, since the tests measure the gateway's waits as
        // differences of this clock.
        CDvxClock::Replace(&m_clock);
        // Program control reads this object after its write; with a readable value in place the
        // first poll succeeds.
        m_dcs.SetObject(0, kNode, 0x1001, 0, {0});
    }
    // The clock is a member of the fixture, so the global pointer to it has to go before the
    // fixture is destroyed.
    void TearDown() override { CDvxClock::Replace(nullptr); }

    std::unique_ptr<CCommandRoot> InitVariableTable(const std::string& path)
    {
        auto command = MakeInitVariableTable(path);
        RunCommand(*command);
        return command;
    }
    std::unique_ptr<CCommandRoot> SetVariable(const std::string& name, const std::vector<uint8_t>& data)
    {
        auto command = MakeSetVariable(name, data);
        RunCommand(*command);
        return command;
    }
    std::unique_ptr<CCommandRoot> GetVariable(const std::string& name, uint32_t count)
    {
        auto command = MakeGetVariable(name, count);
        RunCommand(*command);
        return command;
    }
    uint64_t Now() { return m_clock.NowMilliseconds(); }

    CDvxManualClock m_clock;
};

TEST_F(Lumo2ProgramTest, ProgramControlWritesItsCodeAndWaitsForTheDevice)
{
    const struct
    {
        uint32_t commandId;
        uint32_t code;
    } cases[] = {{0xC0021, 0x81}, {0xC0022, 0x82}, {0xC0023, 0x83}, {0xC0024, 0x00}, {0xC0026, 0x03}};
    for (const auto& control : cases)
    {
        m_dcs.ClearCalls();
        const uint64_t start = Now();
        auto command = Run(control.commandId);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << control.commandId;
        // An exact figure is possible because time moves on the manual clock alone; the journal
        // below shows that a single poll was enough.
        EXPECT_EQ(Now() - start, 1000U);
        EXPECT_EQ(m_dcs.Writes(), (Writes{{0x1F5101, control.code}}));
        EXPECT_EQ(Journal(m_dcs.Calls()), "W1F51.1 R1001.0");
    }
}

TEST_F(Lumo2ProgramTest, ProgramControlOnASilentDeviceGivesUpWithTheLastPollsError)
{
    // The error stays on the object, so every poll in both cases fails with it and the command
    // runs to its time limit.
    m_dcs.Object(0, kNode, 0x1001, 0).readError = 0x34000007;
    const struct
    {
        uint32_t commandId;
        uint64_t limit;
    } cases[] = {{0xC0024, 10000}, {0xC0026, 30000}};
    for (const auto& control : cases)
    {
        const uint64_t start = Now();
        auto command = Run(control.commandId);
        const uint64_t elapsed = Now() - start;
        EXPECT_EQ(ErrorCodeOf(*command), 0x34000007U);
        EXPECT_GE(elapsed, control.limit);
        // The limit may be overrun by up to 500 ms, so the check does not depend on where the last
        // poll falls.
        EXPECT_LE(elapsed, control.limit + 500);
    }
    // A refused write ends the command with the write's own error, before any waiting: the clock
    // has not moved at all.
    m_dcs.Object(0, kNode, 0x1F51, 1).writeError = 0x06010002;
    const uint64_t start = Now();
    EXPECT_EQ(ErrorCodeOf(*Run(0xC0021)), 0x06010002U);
    EXPECT_EQ(Now(), start);
}

TEST_F(Lumo2ProgramTest, TheProgramStateGivesRunningAndAvailable)
{
    // Only state 1 counts as running, and only state 3 means that no program is available.
    const struct
    {
        uint8_t state;
        uint32_t running;
        uint32_t available;
    } cases[] = {{0, 0, 1}, {1, 1, 1}, {2, 0, 1}, {3, 0, 0}};
    for (const auto& entry : cases)
    {
        m_dcs.SetObject(0, kNode, 0x1F51, 1, {entry.state});
        auto command = Run(0xC0025);
        EXPECT_EQ(Return<uint32_t>(*command, 0), entry.running) << int{entry.state};
        EXPECT_EQ(Return<uint32_t>(*command, 1), entry.available) << int{entry.state};
    }
    // The loop ends on state 3, whose answer is 0 and 0 anyway. State 1 would give 1 and 1, so the
    // zeros below can come only from the failed read.
    m_dcs.SetObject(0, kNode, 0x1F51, 1, {1});
    m_dcs.Object(0, kNode, 0x1F51, 1).readError = 0x06020000;
    auto failed = Run(0xC0025);
    EXPECT_EQ(ErrorCodeOf(*failed), 0x06020000U);
    EXPECT_EQ(Return<uint32_t>(*failed, 0), 0U);
    EXPECT_EQ(Return<uint32_t>(*failed, 1), 0U);
}

TEST_F(Lumo2ProgramTest, VariablesAreWrittenAndReadThroughTheirSelectionAddress)
{
    // Without a loaded table both commands fail before they touch the device, hence the empty
    // journal.
    EXPECT_EQ(ErrorCodeOf(*SetVariable("speed", {0x34, 0x12})), ErrorCode::kVariableInfoFileNotInitialized);
    EXPECT_EQ(ErrorCodeOf(*GetVariable("speed", 2)), ErrorCode::kVariableInfoFileNotInitialized);
    EXPECT_TRUE(m_dcs.Calls().empty());

    CLumoProjectFolder project;
    project.Write("Application/PlcVariableInfo.xml",
                  CLumoProjectFolder::Variables({{"speed", "0x100"}, {"far", "0x80000000"}}));
    EXPECT_EQ(InitVariableTable(project.Root().string())->GetStatus(), CommandStatus::Successful);

    auto set = SetVariable("speed", {0x34, 0x12});
    EXPECT_EQ(set->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(*set, 0), 2U);
    // The address travels as eight bytes, low byte first, in a segmented write: 0x100 becomes 00
    // 01 followed by six zeros. It goes to sub-index 1, the variable's data to sub-index 2.
    EXPECT_EQ(m_dcs.CallsOf(CScriptedLumoDcs::kInitiateSegmentedWrite).at(0).value, 8U);
    EXPECT_EQ(m_dcs.CallsOf(CScriptedLumoDcs::kSegmentWrite).at(0).data,
              (std::vector<uint8_t>{0x00, 0x01, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m_dcs.BytesOf(0, kNode, 0x2F71, 2), (std::vector<uint8_t>{0x34, 0x12}));

    // Reads back the two bytes the write above left in sub-index 2.
    auto get = GetVariable("speed", 2);
    EXPECT_EQ(get->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ReturnBytes(*get, 1), (std::vector<uint8_t>{0x34, 0x12}));
    EXPECT_EQ(Return<uint32_t>(*get, 0), 2U);

    // The address is not cut to 32 bits with a sign: it selects the variable it names.
    SetVariable("far", {1});
    // A sign-extended 0x80000000 would show FF in the upper four bytes instead of zeros.
    EXPECT_EQ(m_dcs.BytesOf(0, kNode, 0x2F71, 1), (std::vector<uint8_t>{0, 0, 0, 0x80, 0, 0, 0, 0}));

    m_dcs.ClearCalls();
    // Names are case-sensitive, and an unknown one is refused before anything is selected in the
    // device.
    EXPECT_EQ(ErrorCodeOf(*SetVariable("Speed", {1})), ErrorCode::kVariableNameNotFound);
    EXPECT_TRUE(m_dcs.Calls().empty());
}

TEST_F(Lumo2ProgramTest, AFailedLoadLeavesAnEmptyTableAndAnEmptyPathIsRefused)
{
    CLumoProjectFolder empty;
    auto failed = InitVariableTable(empty.Root().string());
    EXPECT_EQ(failed->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*failed), 0U);
    // The error is "name not found", no longer "not initialized": even a failed load replaces the
    // missing table with an empty one.
    EXPECT_EQ(ErrorCodeOf(*SetVariable("speed", {1})), ErrorCode::kVariableNameNotFound);
    EXPECT_EQ(ErrorCodeOf(*InitVariableTable("")), ErrorCode::kBadParameter);
}

TEST_F(Lumo2ProgramTest, ProcessElementsAddressTheObjectOfTheirType)
{
    auto input = MakeKmxCommand(0xC0040);
    SetInput<uint16_t>(*input, 0, 3);
    SetInput<uint8_t>(*input, 1, 2);
    SetInput<uint32_t>(*input, 2, 2);
    const uint8_t data[] = {0xCD, 0xAB};
    input->SetParameterData(3, data, 2);
    RunCommand(*input);
    EXPECT_EQ(Return<uint32_t>(*input, 0), 2U);
    // Type 3 selects input object 0xA100 and element 2 becomes the sub-index; the bytes CD AB are
    // written as the little-endian value 0xABCD.
    EXPECT_EQ(m_dcs.Writes(), (Writes{{0xA10002, 0xABCD}}));

    m_dcs.SetValue<uint64_t>(0, kNode, 0xA880, 1, 0x1122334455667788ULL);
    auto output = Run(0xC0041, uint16_t{6}, uint8_t{1}, uint32_t{8});
    EXPECT_EQ(Return<uint32_t>(*output, 0), 8U);
    EXPECT_EQ(ReturnBytes(*output, 1), (std::vector<uint8_t>{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));

    m_dcs.ClearCalls();
    // Type 8 is out of range and element 0 is not an element; either is refused without device
    // access.
    for (const auto& [type, element] : {std::pair<uint16_t, uint8_t>{8, 1}, {3, 0}})
    {
        EXPECT_EQ(ErrorCodeOf(*Run(0xC0041, type, element, uint32_t{2})), ErrorCode::kBadParameter);
        EXPECT_EQ(ErrorCodeOf(*Run(0xC0042, type, element, uint8_t{0}, uint8_t{1})), ErrorCode::kBadParameter);
    }
    EXPECT_TRUE(m_dcs.Calls().empty());
}

TEST_F(Lumo2ProgramTest, ProcessBitsChangeOneBitOfTheWholeElement)
{
    m_dcs.SetValue<uint16_t>(0, kNode, 0xA0C0, 1, 0x0001);
    EXPECT_EQ(Run(0xC0042, uint16_t{2}, uint8_t{1}, uint8_t{15}, uint8_t{1})->GetStatus(),
              CommandStatus::Successful);
    // The element is read, changed and written back, so bit 0 survives: 0x0001 with bit 15 set is
    // 0x8001.
    EXPECT_EQ(m_dcs.ValueOf(0, kNode, 0xA0C0, 1), 0x8001U);
    m_dcs.ClearCalls();
    // Bit 16 does not fit a 16-bit element. The refusal comes after the read, and nothing is
    // written.
    EXPECT_EQ(ErrorCodeOf(*Run(0xC0042, uint16_t{2}, uint8_t{1}, uint8_t{16}, uint8_t{1})), ErrorCode::kBadParameter);
    EXPECT_EQ(Journal(m_dcs.Calls()), "RA0C0.1");

    m_dcs.SetObject(0, kNode, 0xA480, 4, {0x80});
    auto bit = Run(0xC0043, uint16_t{0}, uint8_t{4}, uint8_t{7});
    EXPECT_EQ(Return<uint8_t>(*bit, 0), 1U);

    // Bit 63 needs a 64-bit mask; it ends up as 0x80 in the last of the eight little-endian bytes.
    m_dcs.SetValue<uint64_t>(0, kNode, 0xA400, 2, 0);
    EXPECT_EQ(Run(0xC0042, uint16_t{6}, uint8_t{2}, uint8_t{63}, uint8_t{1})->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.BytesOf(0, kNode, 0xA400, 2), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0x80}));
}

TEST_F(Lumo2ProgramTest, ImageBlocksSelectTheirRangeFirst)
{
    auto input = MakeKmxCommand(0xC0050);
    SetInput<uint32_t>(*input, 0, 4);
    SetInput<uint32_t>(*input, 1, 16);
    const std::vector<uint8_t> data(16, 0x5A);
    input->SetParameterData(2, data.data(), 16);
    RunCommand(*input);
    EXPECT_EQ(input->GetStatus(), CommandStatus::Successful);
    // The range is selected first, through sub-index 1 for inputs and sub-index 2 for outputs; the
    // data itself passes through sub-index 3.
    EXPECT_EQ(m_dcs.Writes().at(0), std::make_pair(0x2F7001U, 12U));
    EXPECT_EQ(m_dcs.BytesOf(0, kNode, 0x2F70, 3), data);

    m_dcs.ClearCalls();
    auto output = Run(0xC0051, uint32_t{4}, uint32_t{16});
    EXPECT_EQ(m_dcs.Writes().at(0), std::make_pair(0x2F7002U, 12U));
    // These are the bytes the input block stored in sub-index 3, which ClearCalls left in place.
    EXPECT_EQ(ReturnBytes(*output, 0), data);

    m_dcs.ClearCalls();
    EXPECT_EQ(ErrorCodeOf(*Run(0xC0051, uint32_t{10}, uint32_t{4})), ErrorCode::kBadParameter);
    EXPECT_TRUE(m_dcs.Calls().empty());
}

// A read of the PLC set that fails hands back no data and a count of 0, not the zero-filled
// buffer of the host's count that it was to read into.
TEST_F(Lumo2ProgramTest, AFailedReadHandsBackNothing)
{
    CLumoProjectFolder project;
    project.Write("Application/PlcVariableInfo.xml", CLumoProjectFolder::Variables({{"speed", "0x100"}}));
    // An assertion, because without the table the variable case would fail with a different error
    // than the refused read.
    ASSERT_EQ(InitVariableTable(project.Root().string())->GetStatus(), CommandStatus::Successful);
    constexpr uint32_t kRefused = 0x06020000;
    for (const auto& [index, subIndex, size] : {std::tuple<uint16_t, uint8_t, size_t>{0x2F71, 2, 2}, {0xA880, 1, 8},
                                                {0x2F70, 3, 16}})
    {
        // The objects hold 0x5A bytes behind the read error, so data handed back by mistake would
        // be visible.
        m_dcs.SetObject(0, kNode, index, subIndex, std::vector<uint8_t>(size, 0x5A));
        m_dcs.Object(0, kNode, index, subIndex).readError = kRefused;
    }
    const struct
    {
        const char* name;
        // Held as a function so that each command runs inside the loop, under the trace that names
        // its case.
        std::function<std::unique_ptr<CCommandRoot>()> run;
        int dataReturn;
        int countReturn;  // -1: the command has none
        uint32_t code;
    } cases[] = {
        {"variable", [&] { return GetVariable("speed", 2); }, 1, 0, kRefused},
        {"process output", [&] { return Run(0xC0041, uint16_t{6}, uint8_t{1}, uint32_t{8}); }, 1, 0, kRefused},
        {"process output of element 0", [&] { return Run(0xC0041, uint16_t{6}, uint8_t{0}, uint32_t{8}); }, 1, 0,
         ErrorCode::kBadParameter},
        {"process output image", [&] { return Run(0xC0051, uint32_t{0}, uint32_t{16}); }, 0, -1, kRefused},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto command = c.run();
        EXPECT_EQ(ErrorCodeOf(*command), c.code);
        EXPECT_TRUE(ReturnBytes(*command, c.dataReturn).empty());
        if (c.countReturn >= 0)
        {
            EXPECT_EQ(Return<uint32_t>(*command, c.countReturn), 0U);
        }
    }
}
}
