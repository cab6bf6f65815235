// The TwinCAT ADS route: its route list, the gateway's route operations and port names, every
// command failing with its code while no ADS library is there, and, with a stand-in table put in
// place through the handle's seam, the requests the commands make and what they return.
#include "drivers/gateways/GatewayTwinCATToTwinCatAdsLib.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/settings/DvxUserSettings.h"
#include "core/log/Log.h"
#include "core/settings/TemporarySettingsRoot.h"
#include "drivers/ports/Port_TwinCAT.h"
#include "drivers/ports/TwinCatAdsHandling.h"
#include "interface/Command_I_TwinCAT.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// What the stand-in ADS library was asked.
struct SAdsRequest
{
    // A copy of what the caller's pointer led to, so a test can look at it after the command has
    // returned.
    SAmsAddress target;
    uint32_t group = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
    // For a write, the bytes taken from the caller, as many as length says; a read leaves it
    // empty.
    std::vector<uint8_t> data;
};
// Global, because the entries of the table are plain function pointers with no object to write to.
// It outlives a test, so the fixture clears it before the next one.
std::vector<SAdsRequest> g_requests;
// How many bytes ReadRequest hands out. It is independent of the length a command asks for, which
// lets a test play a device that answers with less.
uint32_t g_bytesToDeliver = 0;

int32_t OpenPort()
{
    return 0x8001;
}
// Closing adds nothing to g_requests, so a count of requests means reads and writes alone.
int32_t ClosePort(int32_t)
{
    return 1;
}
// Fills in the port and leaves the net id as the caller passed it.
int32_t GetLocalAddress(int32_t, SAmsAddress* address)
{
    address->port = 0x8001;
    return 0;
}
// Copies exactly length bytes from data, so the caller's buffer must hold at least that many; a
// command with fewer data bytes than its length has to be filled up before it gets here.
int32_t WriteRequest(int32_t, const SAmsAddress* target, uint32_t group, uint32_t offset, uint32_t length,
                     const void* data)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    g_requests.push_back({*target, group, offset, length, std::vector<uint8_t>(bytes, bytes + length)});
    return 0;
}
int32_t ReadRequest(int32_t, const SAmsAddress* target, uint32_t group, uint32_t offset, uint32_t length,
                    void* buffer, uint32_t* read)
{
    g_requests.push_back({*target, group, offset, length, {}});
    // The fill goes by g_bytesToDeliver and not by length, so a test must keep that number within
    // the buffer, as with 6 bytes for a length of 8.
    std::memset(buffer, 0xA5, g_bytesToDeliver);
    *read = g_bytesToDeliver;
    return 0;
}
int32_t SetTimeout(int32_t, int32_t)
{
    return 1;
}
int32_t Unused()
{
    return 0;
}

CDvxTwinCatHndl::TEntryTable MakeStandInTable()
{
    CDvxTwinCatHndl::TEntryTable table;
    // The fill comes first because it overwrites the whole table. An entry not named below then
    // points at a function that answers 0 instead of being null.
    table.fill(reinterpret_cast<void*>(&Unused));
    table[CDvxTwinCatHndl::kOpenPort] = reinterpret_cast<void*>(&OpenPort);
    table[CDvxTwinCatHndl::kClosePort] = reinterpret_cast<void*>(&ClosePort);
    table[CDvxTwinCatHndl::kGetLocalAddress] = reinterpret_cast<void*>(&GetLocalAddress);
    table[CDvxTwinCatHndl::kWriteRequest] = reinterpret_cast<void*>(&WriteRequest);
    table[CDvxTwinCatHndl::kReadRequest] = reinterpret_cast<void*>(&ReadRequest);
    table[CDvxTwinCatHndl::kSetTimeout] = reinterpret_cast<void*>(&SetTimeout);
    return table;
}

// The inputs of a frame command in the order of its parameters 0 to 3. The tests fill it by
// position: {32, 3, 261, 4} is address 32, index 3, sub-index 261 and length 4.
struct SFrame
{
    uint16_t address = 0;
    uint32_t index = 0;
    uint32_t subIndex = 0;
    uint32_t length = 0;
};

// The length in the frame and the size of data are set independently of each other, so a test can
// make them disagree on purpose. The field widths matter too: the address goes in as 2 bytes, the
// other three as 4 bytes.
std::unique_ptr<CCommand_I_TwinCAT> MakeCommand(uint32_t id, const SFrame& frame, const std::vector<uint8_t>& data = {})
{
    auto command = std::make_unique<CCommand_I_TwinCAT>(id);
    command->SetParameterData(0, &frame.address, sizeof(frame.address));
    command->SetParameterData(1, &frame.index, sizeof(frame.index));
    command->SetParameterData(2, &frame.subIndex, sizeof(frame.subIndex));
    command->SetParameterData(3, &frame.length, sizeof(frame.length));
    // A read has no data input; its command gets the four frame parameters alone.
    if (id == CCommand_I_TwinCAT::kWriteFrame)
    {
        command->SetParameterData(4, data.data(), static_cast<uint32_t>(data.size()));
    }
    return command;
}

// The code alone does not tell success: a frame of length 0 ends with kNoError and the status
// Failed, so tests of that case look at GetStatus as well.
uint32_t RunFrame(CGatewayTwinCATToTwinCatAdsLib& gateway, CCommandRoot& command)
{
    gateway.ProcessCommand(&command, nullptr, 0, 0);
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}

TEST(TwinCatAdsRoutes, EachUpdateAddsTheNextRouteAndRemovingOneAnswersFalse)
{
    CTwinCatAdsHandling handling;
    // The old entry shows that the call empties the list even when it answers false.
    std::vector<CStdStr> names{"stale"};
    EXPECT_FALSE(handling.GetPortNames(&names));
    EXPECT_TRUE(names.empty());
    ASSERT_TRUE(handling.UpdateAdapterInfos());
    ASSERT_TRUE(handling.UpdateAdapterInfos());
    ASSERT_TRUE(handling.GetPortNames(&names));
    EXPECT_EQ(names, (std::vector<CStdStr>{"ETH0", "ETH1"}));

    CGatewayTwinCATToTwinCatAdsLib gateway;
    CErrorInfo errorInfo;
    // Without a route list the gateway can neither add nor name routes, and the failed listing
    // leaves the error code at kNoError.
    EXPECT_FALSE(gateway.AddRoute("any"));
    EXPECT_FALSE(gateway.GetPortNames(&names, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kNoError);
    // The gateway works on the test's own list from here on: the two routes added above show up in
    // its names. The list is declared before the gateway and so outlives it.
    ASSERT_TRUE(gateway.SetDeviceInfoHandling(&handling));
    // The text passed in does not name the route; it becomes ETH2, the next after ETH0 and ETH1.
    EXPECT_TRUE(gateway.AddRoute("any"));
    ASSERT_TRUE(gateway.GetPortNames(&names, nullptr));
    EXPECT_EQ(names, (std::vector<CStdStr>{"ETH0", "ETH1", "ETH2"}));
    // Both calls answer false, yet ETH1 is gone from the list afterwards, so a caller can't tell
    // from the result whether a route was removed. ETH2 keeps its name and does not move up.
    EXPECT_FALSE(gateway.RemoveRoute("eth1"));
    EXPECT_FALSE(gateway.RemoveRoute("ETH1"));
    ASSERT_TRUE(gateway.GetPortNames(&names, nullptr));
    EXPECT_EQ(names, (std::vector<CStdStr>{"ETH0", "ETH2"}));
    EXPECT_FALSE(gateway.GetPortNames(nullptr, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kInternal);

    ASSERT_TRUE(gateway.ReadPortNames());
    // The case of the letters does not matter: eth2 finds ETH2. The removed ETH1 is no longer
    // known.
    EXPECT_TRUE(gateway.IsPortName("eth2"));
    EXPECT_FALSE(gateway.IsPortName("ETH1"));
}

TEST(TwinCatAdsGateway, WithoutALibraryEveryRequestFailsWithItsCode)
{
    CTwinCatAdsHandling handling;
    handling.UpdateAdapterInfos();
    CPort_TwinCAT port;
    ASSERT_TRUE(port.SetDeviceInfoHandling(&handling));
    ASSERT_TRUE(port.InitGateway("TwinCAT ADS", nullptr));
    auto& gateway = *dynamic_cast<CGatewayTwinCATToTwinCatAdsLib*>(port.GetGateway());
    ASSERT_NE(gateway.GetParameterSet(), nullptr);

    EXPECT_FALSE(gateway.OpenPort("ETH0", nullptr));
    // The caller passed no error info, so the reason is read from the handle itself.
    EXPECT_EQ(gateway.GetHandle().GetLastError(), CDvxErrorHndl::kLibraryNotLoaded);
    EXPECT_FALSE(gateway.ResetPort(nullptr));
    // One frame serves both commands, so the different codes come from the kind of command and not
    // from its inputs.
    const SFrame frame{32, 3, 261, 4};
    EXPECT_EQ(RunFrame(gateway, *MakeCommand(CCommand_I_TwinCAT::kWriteFrame, frame, {1, 2, 3, 4})),
              ErrorCode::kAdsWritingFrame);
    EXPECT_EQ(RunFrame(gateway, *MakeCommand(CCommand_I_TwinCAT::kReadFrame, frame)), ErrorCode::kAdsReadingFrame);

    // The settings need no library: the gateway keeps them and gives the same values back.
    ASSERT_TRUE(gateway.SetPortSettings(1000000, 250, false, nullptr));
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    ASSERT_TRUE(gateway.GetPortSettings(&baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 1000000u);
    EXPECT_EQ(timeout, 250u);
}

class TwinCatAdsWithStandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_requests.clear();
        g_bytesToDeliver = 0;
        m_gateway.GetHandle().InstallLibrary(&m_module, MakeStandInTable());
    }

    // Its address serves as the library's module, which just has to be something other than null.
    // Declared before the gateway, it is destroyed after it.
    int m_module = 0;
    CGatewayTwinCATToTwinCatAdsLib m_gateway;
};

TEST_F(TwinCatAdsWithStandIn, AWriteAddressesGroupOffsetAndPortOfTheCommand)
{
    ASSERT_TRUE(m_gateway.OpenPort("ETH0", nullptr));
    EXPECT_TRUE(m_gateway.ResetPort(nullptr));
    // Four data bytes with a length of 3: the length decides, and the 10 is not sent.
    auto write = MakeCommand(CCommand_I_TwinCAT::kWriteFrame, {32, 3, 261, 3}, {7, 8, 9, 10});
    EXPECT_EQ(RunFrame(m_gateway, *write), ErrorCode::kNoError);
    EXPECT_EQ(write->GetStatus(), CommandStatus::Successful);
    // The 77 makes sure that the 0 comes from the command. The value returned is 0 although three
    // bytes were written, so it is no measure of success.
    uint32_t lengthWritten = 77;
    write->GetReturnParameterData(0, &lengthWritten, sizeof(lengthWritten));
    EXPECT_EQ(lengthWritten, 0u);
    // Opening and resetting the port recorded nothing; the one request is the write.
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].group, 0xF302u);
    // The index goes into the upper 16 bits and the low byte of the sub-index into the lower ones:
    // 3 gives 0x00030000, and 261 is 0x105, of which 0x05 remains.
    EXPECT_EQ(g_requests[0].offset, 0x00030005u);
    EXPECT_EQ(g_requests[0].target.port, 32);
    EXPECT_EQ(g_requests[0].target.netId, CGatewayTwinCATToTwinCatAdsLib::kTargetNetId);
    EXPECT_EQ(g_requests[0].data, (std::vector<uint8_t>{7, 8, 9}));

    // A length of 0 makes no request and fails without a code; a short data input is filled up.
    auto empty = MakeCommand(CCommand_I_TwinCAT::kWriteFrame, {32, 3, 261, 0}, {1});
    EXPECT_EQ(RunFrame(m_gateway, *empty), ErrorCode::kNoError);
    EXPECT_EQ(empty->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(RunFrame(m_gateway, *MakeCommand(CCommand_I_TwinCAT::kWriteFrame, {0x1234, 0, 0, 4}, {1})),
              ErrorCode::kNoError);
    // The first and the last write make two; the empty one between them added none. The address
    // 0x1234 arrives with both its bytes.
    ASSERT_EQ(g_requests.size(), 2u);
    EXPECT_EQ(g_requests[1].target.port, 0x1234);
    EXPECT_EQ(g_requests[1].data, (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_TRUE(m_gateway.ClosePort(nullptr));
}

TEST_F(TwinCatAdsWithStandIn, AReadReturnsTheBytesReadAndZerosUpToTheLengthAsked)
{
    g_bytesToDeliver = 6;
    auto read = MakeCommand(CCommand_I_TwinCAT::kReadFrame, {33, 0x6041, 0x1FF, 8});
    EXPECT_EQ(RunFrame(m_gateway, *read), ErrorCode::kNoError);
    uint32_t lengthRead = 0;
    read->GetReturnParameterData(0, &lengthRead, sizeof(lengthRead));
    EXPECT_EQ(lengthRead, 6u);
    // The data output is as long as the length asked, 8, and not as the 6 bytes read; the first
    // output tells how many of them count.
    std::vector<uint8_t> data(read->GetReturnParameterLength(1));
    read->GetReturnParameterData(1, data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_EQ(data, (std::vector<uint8_t>{0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0, 0}));
    ASSERT_EQ(g_requests.size(), 1u);
    // As with the write, 0x6041 fills the upper half, and 0x1FF is cut to its low byte 0xFF.
    EXPECT_EQ(g_requests[0].offset, 0x604100FFu);

    // A length of 0 fails without a code and before the library is asked, so the count of requests
    // stays at 1.
    auto none = MakeCommand(CCommand_I_TwinCAT::kReadFrame, {33, 1, 1, 0});
    EXPECT_EQ(RunFrame(m_gateway, *none), ErrorCode::kNoError);
    EXPECT_EQ(none->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(g_requests.size(), 1u);
}

TEST(TwinCatAdsTrace, TheLineAfterTheInTraceIsTheGatewaysOwn)
{
    // The process log is set up once per process: the command runs in a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process writes the trace to its error output, which is matched against the
    // pattern: a line naming the gateway and writeTwinCatFrame, directly followed by one that ends
    // in the gateway's After mark, with nothing behind it. The exit code tells something else,
    // namely whether the filter could be stored; without the filter a missing trace would say
    // nothing about the gateway.
    EXPECT_EXIT(
        {
            CTemporarySettingsRoot root;
            CDvxUserSettings filter(GetApplicationKeyText() + "\\Log\\Filter", true);
            const bool configured = filter.WriteString("Level", "I") && filter.WriteString("Type", "+Info");
            CGatewayTwinCATToTwinCatAdsLib gateway;
            auto write = MakeCommand(CCommand_I_TwinCAT::kWriteFrame, {32, 3, 261, 2}, {1, 2});
            write->SetTraceFlag(1);
            gateway.ProcessCommand(write.get(), nullptr, 0, 0);
            std::exit(configured ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "CGatewayTwinCATToTwinCatAdsLib[^\n]*writeTwinCatFrame[^\n]*\n[^\n]*\\|CGatewayTwinCATToTwinCatAdsLib-After\n$");
}
}
