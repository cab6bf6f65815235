// The IXXAT VCI 2 route over the stand-in VCI 2 library on the simulated CAN bus: the boards of the
// machine side of the settings store, frames through the interface manager, data lengths and
// frames without data, the time-out that the settings set, the seven rates and their bit timing,
// the drained receive queue, closes that reach the library once, and the gateway's clone.
#include "core/error/ErrorCodes.h"
#include "core/settings/SettingsKey.h"
#include "drivers/gateways/GatewayIXXATtoVCIV2.h"
#include "drivers/handles/DvxVci2Hndl.h"
#include "interface/IxxatDeviceInfoHandling.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/drivers/can/CanFrames.h"
#include "tests/drivers/can/CanHubPortsFixture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
constexpr const char* kAdapters = "vci2 | USB-to-CAN compact | HW000011 | 2 | HS\n"
                                  "vci2 | CAN-IB200 | HW000012 | 1 | HS\n";
constexpr const char* kCompact = "IXXAT_USB-to-CAN compact 0";
constexpr const char* kIb200 = "IXXAT_CAN-IB200 1";

// A board key below HKLM\SOFTWARE\IXXAT\HW with its type text and, unless null, its "ENABLED" text.
void WriteBoard(const char* key, const char* type, const char* enabled)
{
    const auto board = CSettingsKey::Open(ESettingsHive::LocalMachine, CStdStr("SOFTWARE\\IXXAT\\HW\\") + key, true);
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(board->WriteValue("", CSettingsKey::kTypeString, std::string(type) + '\0'));
    if (enabled != nullptr)
    {
        ASSERT_TRUE(board->WriteValue("ENABLED", CSettingsKey::kTypeString, std::string(enabled) + '\0'));
    }
}

// The temporary settings root comes first: it is in place before the interface manager exists and
// until it is gone.
class IxxatVci2 : protected CTemporarySettingsRoot, public CCanHubPortsTest
{
protected:
    IxxatVci2() : CCanHubPortsTest(0x4E64) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_bus.Start());
        m_bus.WriteAdapters(kAdapters);
        WriteBoard("0", "USB-to-CAN compact  ", "1");
        WriteBoard("1", "CAN-IB200", "0x1");
    }

    // Both boards open through the interface manager, the compact's CAN1 and the IB200's CAN0, and
    // both see the hub's frames.
    void OpenPorts() { CCanHubPortsTest::OpenPorts(kCompact, "CAN1", kIb200, "0"); }
};

TEST_F(IxxatVci2, BoardsComeFromTheMachineSettingsWithTheirControllers)
{
    WriteBoard("0198", "USB-to-CAN compact", "1");
    WriteBoard("2", "USB-to-CAN compact", "0");
    WriteBoard("4", "USB-to-CAN compact", nullptr);
    // A board that the library cannot prepare is listed without controllers.
    WriteBoard("3", "PC-I 04", "1");
    CDvxVci2Hndl handle;
    CIxxatDeviceInfoList list;
    ASSERT_TRUE(handle.GetDeviceInfos(list));
    struct SExpected
    {
        const char* name;
        uint16_t boardIndex;
        std::vector<CStdStr> channels;
    };
    const SExpected expected[] = {
        {"IXXAT_USB-to-CAN compact", 0, {"CAN0", "CAN1"}},
        {"IXXAT_CAN-IB200", 1, {"CAN0"}},
        {"IXXAT_PC-I 04", 3, {}},
    };
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto* record = dynamic_cast<const CVci2DeviceInfo*>(list[i].get());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetName(), expected[i].name);
        EXPECT_EQ(record->GetBoardType(), CStdStr(expected[i].name + 6));
        EXPECT_EQ(record->GetBoardIndex(), expected[i].boardIndex);
        EXPECT_EQ(record->GetChannelNames(), expected[i].channels) << expected[i].name;
    }

    CTemporarySettingsRoot empty;
    CIxxatDeviceInfoList none;
    EXPECT_FALSE(handle.GetDeviceInfos(none));
    EXPECT_TRUE(none.empty());
}

TEST_F(IxxatVci2, FramesPassWithTheirLengthsAndFramesWithoutDataAreSentWhenTheyCanBe)
{
    OpenPorts();
    std::vector<CStdStr> names;
    ASSERT_TRUE(m_manager.GetInterfaceNames(&names, nullptr));
    EXPECT_EQ(names, (std::vector<CStdStr>{kCompact, kIb200}));

    struct SCase
    {
        bool remote;
        uint8_t dlc;
        std::vector<uint8_t> data;
        uint32_t code;
        uint8_t receivedDlc;
        std::vector<uint8_t> received;
    };
    const std::vector<uint8_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const SCase cases[] = {
        {false, 12, ten, 0, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {false, 8, {7, 8, 9}, 0, 3, {7, 8, 9}},
        {false, 0, {}, 0, 0, {}},
        {true, 5, {}, 0, 5, {}},
        {false, 2, {}, ErrorCode::kCanTransmitFrame, 0, {}},
    };
    uint32_t cobId = 0x180;
    for (const SCase& frame : cases)
    {
        ++cobId;
        ASSERT_EQ(TransmitCan(m_manager, m_first, cobId, frame.remote, frame.dlc, frame.data), frame.code) << cobId;
        if (frame.code != 0)
        {
            continue;
        }
        const SCanAnswer answer = ReceiveCan(m_manager, m_second, false, &cobId, frame.remote, 1000);
        EXPECT_EQ(answer.code, 0u) << cobId;
        EXPECT_EQ(answer.dlc, frame.receivedDlc) << cobId;
        EXPECT_EQ(answer.data, frame.received) << cobId;
    }
    // The other way, seen by a raw client exactly (after the frames it saw before).
    ASSERT_EQ(TransmitCan(m_manager, m_second, 0x2A5, false, 2, {0xAB, 0xCD}), 0u);
    CCanHubRawClient::SFrame raw;
    std::vector<uint8_t> bytes;
    do
    {
        ASSERT_TRUE(m_raw.Receive(2000, raw, &bytes));
    } while (raw.identifier != 0x2A5);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 14, 0, 0, 0x02, 0xA5, 0, 2, 0xAB, 0xCD, 0, 0, 0, 0, 0, 0}));
    // Extended frames do not pass a controller in standard mode; Ex commands are not supported.
    EXPECT_EQ(TransmitCan(m_manager, m_first, 0x181, false, 0, {}, true), ErrorCode::kFunctionNotSupported);
    EXPECT_EQ(ReceiveCan(m_manager, m_first, true).code, ErrorCode::kFunctionNotSupported);
}

TEST_F(IxxatVci2, TheSettingsSetTheTimeOutAndTheRatesReachTheController)
{
    OpenPorts();
    ASSERT_TRUE(m_manager.SetPortSettings(m_first, 500000, 300, false, nullptr));
    auto start = Clock::now();
    EXPECT_EQ(ReceiveCan(m_manager, m_first).code, ErrorCode::kCanReceiveFrame);
    EXPECT_GE(MillisecondsSince(start), 300);
    EXPECT_LT(MillisecondsSince(start), 300 + 200);

    struct SCase
    {
        uint32_t rate;
        const char* programmed;
    };
    const SCase cases[] = {
        {20000, "0x18 0x1C"}, {125000, "0x03 0x1C"}, {800000, "0x00 0x16"},
        {100000, nullptr},    {10000, nullptr},      {33000, nullptr},
    };
    for (const SCase& rate : cases)
    {
        m_bus.WriteAdapters(kAdapters);
        CErrorInfo errorInfo;
        EXPECT_EQ(m_manager.SetPortSettings(m_first, rate.rate, 150, false, &errorInfo), rate.programmed != nullptr)
            << rate.rate;
        const std::vector<std::string> calls = m_bus.ReadCalls();
        if (rate.programmed != nullptr)
        {
            EXPECT_EQ(CountCalls(calls, std::string("VCI_InitCan USB-to-CAN compact CAN1 0 ") + rate.programmed), 1u)
                << rate.rate;
        }
        else
        {
            EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kConfiguringPortSettings) << rate.rate;
            EXPECT_EQ(CountCalls(calls, "VCI_InitCan"), 0u) << rate.rate;
        }
        // Stored all the same, and the receive waits the new time-out.
        uint32_t baudrate = 0;
        uint32_t timeout = 0;
        ASSERT_TRUE(m_manager.GetPortSettings(m_first, &baudrate, &timeout, nullptr));
        EXPECT_EQ(baudrate, rate.rate);
        EXPECT_EQ(timeout, 150u);
    }
    // A refused rate leaves the controller running. Each accepted rate started the controller
    // again on a new hub connection, which the hub relays to from its next round on: a bounded
    // number of tries.
    const uint32_t cobId = 0x3A1;
    uint32_t received = ErrorCode::kCanReceiveFrame;
    for (int attempt = 0; attempt < 10 && received != 0; ++attempt)
    {
        ASSERT_EQ(TransmitCan(m_manager, m_second, cobId, false, 1, {0x42}), 0u);
        received = ReceiveCan(m_manager, m_first, false, &cobId, false, 1000).code;
    }
    EXPECT_EQ(received, 0u);
}

TEST_F(IxxatVci2, AResetDrainsTheQueueAndClosesReachTheLibraryOnce)
{
    ASSERT_NO_FATAL_FAILURE(OpenPorts());
    ExpectAResetDrainsTheQueue();

    m_bus.WriteAdapters(kAdapters);
    ASSERT_TRUE(m_manager.ClosePort(m_first, nullptr));
    ASSERT_TRUE(m_manager.ClosePort(m_second, nullptr));
    const std::vector<std::string> calls = m_bus.ReadCalls();
    EXPECT_EQ(CountCalls(calls, "VCI_ResetCan USB-to-CAN compact CAN1"), 1u);
    EXPECT_EQ(CountCalls(calls, "VCI_ResetCan CAN-IB200 CAN0"), 1u);
    EXPECT_EQ(CountCalls(calls, "VCI_CancelBoard USB-to-CAN compact"), 1u);
    EXPECT_EQ(CountCalls(calls, "VCI_CancelBoard CAN-IB200"), 1u);
}

TEST_F(IxxatVci2, TheGatewayAcceptsUnknownNamesAndItsCloneSharesTheBoard)
{
    CIxxatDeviceInfoHandling handling;
    CGatewayIXXATtoVCIV2 gateway;
    ASSERT_TRUE(gateway.SetDeviceInfoHandling(&handling));
    std::vector<CStdStr> names;
    ASSERT_TRUE(gateway.UpdateDeviceInfos(&names));
    ASSERT_EQ(names, (std::vector<CStdStr>{"IXXAT_USB-to-CAN compact 0", "IXXAT_CAN-IB200 1"}));

    // A name no record carries opens nothing; its port has no board.
    CErrorInfo errorInfo;
    ASSERT_TRUE(gateway.OpenInterface("IXXAT_PC-I 04 5", &errorInfo));
    EXPECT_EQ(gateway.GetHandle().GetBoardHandle(), -1);
    EXPECT_FALSE(gateway.OpenPort("CAN0", &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kOpeningPort);

    ASSERT_TRUE(gateway.OpenInterface(kCompact, nullptr));
    const int16_t board = gateway.GetHandle().GetBoardHandle();
    ASSERT_GE(board, 0);
    std::unique_ptr<CGateway> cloned = gateway.Clone();
    auto* clone = dynamic_cast<CGatewayIXXATtoVCIV2*>(cloned.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetHandle().GetBoardHandle(), board);
    // The clone of an opened interface prepares no second board.
    ASSERT_TRUE(clone->OpenInterface(kCompact, nullptr));
    EXPECT_EQ(clone->GetHandle().GetBoardHandle(), board);
    ASSERT_TRUE(clone->OpenPort("CAN1", nullptr));
    EXPECT_FALSE(clone->OpenPort("CAN2", nullptr));
    ASSERT_TRUE(clone->ClosePort(nullptr));
    ASSERT_TRUE(gateway.CloseInterface(nullptr));
    // The board is cancelled for both.
    EXPECT_EQ(clone->GetHandle().GetBoardHandle(), -1);
    EXPECT_FALSE(clone->CloseInterface(&errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kClosingInterface);
}
}
