// A Kora4 device opened through the device command set manager on the ZeltoSerialV2 stack over
// RS232, on the pseudo-terminal of the device simulator: expedited and segmented object access,
// the device's abort codes, the handle numbering, the node id setting and a second thread that
// waits for a segmented transfer on the same handle.
#include "core/command/LayerParameterStack.h"
#include "core/platform/DvxClock.h"
#include "core/settings/SettingsKey.h"
#include "device/Command_DCS_Kora4.h"
#include "device/DeviceCommandSetManager.h"
#include "device_gateways/serial_canopen/GatewayKora4ToZeltoSerialV2.h"
#include "drivers/gateways/GatewayRS232ToWin32.h"
#include "protocol/GatewayZeltoSerialV2ToI.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/support/DcsOnSimulatorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr const char* kDevice = "KORA4";
constexpr const char* kStack = "ZELTO SERIAL V2";
constexpr const char* kInterface = "RS232";
constexpr int32_t kInstanceKey = 0x4B34;

using Gateway = CGatewayKora4ToZeltoSerialV2;

// Objects of 1, 2 and 4 bytes and a domain of 1000 bytes beside the model's own.
constexpr const char* kExtraObjects = "Object 0x2200 1 UInt8 rw 0\n"
                                      "Object 0x2200 2 UInt16 rw 0\n"
                                      "Object 0x2200 3 UInt32 rw 0\n"
                                      "Object 0x2201 0 Domain rw hex: size=1000\n";

class Kora4OverSerialV2 : public CDcsOnSimulatorTest<>
{
protected:
    void SetUp() override
    {
        CDcsOnSimulatorTest::SetUp();
        const std::string model = m_simulator.WriteFile("kora4.sim", GetKora4ModelText(kExtraObjects));
        std::vector<std::string> arguments = {"--pty", "-cf:" + model};
        arguments.insert(arguments.end(), m_simulatorOptions.begin(), m_simulatorOptions.end());
        ASSERT_TRUE(m_simulator.Start(arguments));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        ASSERT_NO_FATAL_FAILURE(ListSerialPort("Kora4Simulator"));
        ASSERT_NO_FATAL_FAILURE(OpenDevice(kInstanceKey, kDevice, kStack, kInterface));
    }

    static std::unique_ptr<CCommand_DCS_Kora4> MakeCommand(uint32_t id)
    {
        return std::make_unique<CCommand_DCS_Kora4>(id);
    }

    template <class TValue>
    static void SetInput(CCommandRoot& command, int index, TValue value)
    {
        ASSERT_TRUE(command.SetParameterData(index, &value, sizeof(value)));
    }

    static uint32_t ReturnU32(const CCommandRoot& command, int index)
    {
        uint32_t value = 0;
        command.GetReturnParameterData(index, &value, sizeof(value));
        return value;
    }

    static std::vector<uint8_t> ReturnBytes(const CCommandRoot& command, int index)
    {
        std::vector<uint8_t> bytes(command.GetReturnParameterLength(index));
        if (!bytes.empty())
        {
            command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        return bytes;
    }

    static uint32_t ErrorCodeOf(const CCommandRoot& command)
    {
        uint32_t code = 0;
        command.GetErrorCode(&code);
        return code;
    }

    bool Execute(CCommandRoot& command) { return m_manager->ExecuteCommand(&command, m_handle, 0); }

    bool WriteObject(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data, uint32_t& code)
    {
        auto command = MakeCommand(Gateway::kWriteObject);
        SetInput<uint16_t>(*command, 0, index);
        SetInput<uint8_t>(*command, 1, subIndex);
        command->SetParameterData(2, data.data(), static_cast<uint32_t>(data.size()));
        SetInput<uint32_t>(*command, 3, static_cast<uint32_t>(data.size()));
        const bool ok = Execute(*command);
        code = ErrorCodeOf(*command);
        return ok;
    }

    bool ReadObject(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& data, uint32_t& code,
                    CCommandRoot* command = nullptr)
    {
        auto own = MakeCommand(Gateway::kReadObject);
        CCommandRoot& read = command != nullptr ? *command : *own;
        SetInput<uint16_t>(read, 0, index);
        SetInput<uint8_t>(read, 1, subIndex);
        const bool ok = Execute(read);
        code = ErrorCodeOf(read);
        data = ReturnBytes(read, 1);
        return ok;
    }

    // Writes the bytes segment by segment (255 bytes each, toggle alternating from 0).
    void WriteSegmented(uint16_t index, const std::vector<uint8_t>& data)
    {
        auto initiate = MakeCommand(Gateway::kInitiateSegmentedWrite);
        SetInput<uint16_t>(*initiate, 0, index);
        SetInput<uint8_t>(*initiate, 1, 0);
        SetInput<uint32_t>(*initiate, 2, static_cast<uint32_t>(data.size()));
        ASSERT_TRUE(Execute(*initiate)) << std::hex << ErrorCodeOf(*initiate);
        uint8_t toggle = 0;
        for (size_t offset = 0; offset < data.size(); offset += 255)
        {
            const size_t length = std::min<size_t>(255, data.size() - offset);
            const bool last = offset + length == data.size();
            auto segment = MakeCommand(Gateway::kSegmentedWrite);
            SetInput<uint8_t>(*segment, 0, static_cast<uint8_t>(toggle | (last ? Gateway::kLastSegmentBit : 0)));
            segment->SetParameterData(1, data.data() + offset, static_cast<uint32_t>(length));
            ASSERT_TRUE(Execute(*segment)) << std::hex << ErrorCodeOf(*segment);
            uint8_t answerControl = 0;
            segment->GetReturnParameterData(1, &answerControl, 1);
            EXPECT_EQ(answerControl & Gateway::kToggleBit, toggle);
            EXPECT_EQ(ReturnU32(*segment, 2), length);
            toggle ^= Gateway::kToggleBit;
        }
    }

    // Starts a segmented read; the first bytes come with the initiate answer.
    void InitiateRead(uint16_t index, uint32_t& completeSize, std::vector<uint8_t>& data)
    {
        auto initiate = MakeCommand(Gateway::kInitiateSegmentedRead);
        SetInput<uint16_t>(*initiate, 0, index);
        SetInput<uint8_t>(*initiate, 1, 0);
        ASSERT_TRUE(Execute(*initiate)) << std::hex << ErrorCodeOf(*initiate);
        completeSize = ReturnU32(*initiate, 1);
        data = ReturnBytes(*initiate, 3);
        EXPECT_EQ(ReturnU32(*initiate, 2), data.size());
    }

    // Reads segments until the device marks the last, toggling from 0; answers the segment count.
    int ReadSegments(std::vector<uint8_t>& data, const std::function<void()>& beforeLast = {}, uint32_t total = 0)
    {
        uint8_t toggle = 0;
        int segments = 0;
        for (;;)
        {
            if (beforeLast && total != 0 && total - data.size() <= 255)
            {
                beforeLast();
            }
            auto segment = MakeCommand(Gateway::kSegmentedRead);
            SetInput<uint8_t>(*segment, 0, toggle);
            EXPECT_TRUE(Execute(*segment)) << std::hex << ErrorCodeOf(*segment);
            ++segments;
            uint8_t answerControl = 0;
            segment->GetReturnParameterData(1, &answerControl, 1);
            EXPECT_EQ(answerControl & Gateway::kToggleBit, toggle);
            const std::vector<uint8_t> bytes = ReturnBytes(*segment, 3);
            EXPECT_EQ(ReturnU32(*segment, 2), bytes.size());
            data.insert(data.end(), bytes.begin(), bytes.end());
            if ((answerControl & Gateway::kLastSegmentBit) != 0 || segment->GetStatus() != CommandStatus::Successful ||
                segments > 10)
            {
                return segments;
            }
            toggle ^= Gateway::kToggleBit;
        }
    }

    // Options of the simulator beyond the pseudo-terminal and the model.
    std::vector<std::string> m_simulatorOptions;
};

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> data(size);
    for (size_t position = 0; position < size; ++position)
    {
        data[position] = static_cast<uint8_t>(position * 7 + 3);
    }
    return data;
}
}

TEST_F(Kora4OverSerialV2, HandlesStartAtTheFirstDeviceHandle)
{
    EXPECT_EQ(m_handle, CHandleRegistrationMap_DCS::kFirstHandle);
    CErrorInfo errorInfo;
    CStdStr name;
    ASSERT_TRUE(m_manager->GetDeviceName(m_handle, &name, &errorInfo));
    EXPECT_EQ(name, "KORA4");
    ASSERT_TRUE(m_manager->GetProtocolStackName(m_handle, &name, &errorInfo));
    EXPECT_EQ(name, kStack);
    uint32_t found = 0;
    EXPECT_TRUE(m_manager->FindHandle("kora4", kStack, kInterface, m_port, &found, &errorInfo));
    EXPECT_EQ(found, m_handle);
}

TEST_F(Kora4OverSerialV2, ExpeditedWriteAndReadOfOneTwoAndFourBytes)
{
    const struct
    {
        uint8_t subIndex;
        std::vector<uint8_t> value;
    } cases[] = {{1, {0xA5}}, {2, {0x34, 0x12}}, {3, {0x78, 0x56, 0x34, 0x12}}};
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.value.size());
        uint32_t code = 0;
        ASSERT_TRUE(WriteObject(0x2200, item.subIndex, item.value, code)) << std::hex << code;
        std::vector<uint8_t> read;
        ASSERT_TRUE(ReadObject(0x2200, item.subIndex, read, code)) << std::hex << code;
        // Every expedited read answers four bytes; the object's own come first.
        ASSERT_EQ(read.size(), 4u);
        EXPECT_TRUE(std::equal(item.value.begin(), item.value.end(), read.begin()));
        EXPECT_TRUE(std::all_of(read.begin() + item.value.size(), read.end(), [](uint8_t b) { return b == 0; }));
    }
}

TEST_F(Kora4OverSerialV2, SegmentedWriteAndReadOfAThousandBytesWithAlternatingToggles)
{
    const std::vector<uint8_t> data = Pattern(1000);
    WriteSegmented(0x2201, data);

    uint32_t completeSize = 0;
    std::vector<uint8_t> read;
    InitiateRead(0x2201, completeSize, read);
    EXPECT_EQ(completeSize, 1000u);
    ASSERT_LT(read.size(), 1000u);
    const int segments = ReadSegments(read);
    EXPECT_GE(segments, 3);
    EXPECT_EQ(read, data);

    // The transfer has ended: a segment now finds no transfer of its owner and is not handled.
    auto stray = MakeCommand(Gateway::kSegmentedRead);
    EXPECT_FALSE(Execute(*stray));
    EXPECT_EQ(ErrorCodeOf(*stray), 0x10000010u);
}

TEST_F(Kora4OverSerialV2, WrongToggleEndsTheTransferWithTheDevicesCode)
{
    uint32_t completeSize = 0;
    std::vector<uint8_t> read;
    WriteSegmented(0x2201, Pattern(600));
    InitiateRead(0x2201, completeSize, read);
    auto segment = MakeCommand(Gateway::kSegmentedRead);
    SetInput<uint8_t>(*segment, 0, Gateway::kToggleBit);
    EXPECT_FALSE(Execute(*segment));
    EXPECT_EQ(ErrorCodeOf(*segment), 0x05030000u);
    // All locks are free again: a read on another thread goes through.
    std::vector<uint8_t> value;
    uint32_t code = 0;
    auto other = std::async(std::launch::async, [&] { return ReadObject(0x1000, 0, value, code); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(other.get()) << std::hex << code;
}

TEST_F(Kora4OverSerialV2, DeviceAbortCodeBecomesTheCommandsErrorCode)
{
    auto command = MakeCommand(Gateway::kReadObject);
    std::vector<uint8_t> data;
    uint32_t code = 0;
    EXPECT_FALSE(ReadObject(0x5555, 0, data, code, command.get()));
    EXPECT_EQ(code, 0x06020000u);
    EXPECT_EQ(ReturnU32(*command, 0), 0x06020000u);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);

    EXPECT_FALSE(WriteObject(0x1000, 0, {1, 2, 3, 4}, code));
    EXPECT_EQ(code, 0x06010002u);
}

TEST_F(Kora4OverSerialV2, NodeIdOfTheHandleReachesTheFrame)
{
    // The simulated drive has node id 1 and answers requests for any other node with 0x05040000.
    std::vector<uint8_t> data;
    uint32_t code = 0;
    CErrorInfo errorInfo;
    const uint8_t otherNode = 5;
    ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "NodeId", &otherNode, 1, &errorInfo));
    uint8_t stored = 0;
    ASSERT_TRUE(m_manager->GetLayerParameter(Layer::Device, m_handle, "NodeId", &stored, 1, &errorInfo));
    EXPECT_EQ(stored, otherNode);
    EXPECT_FALSE(ReadObject(0x1000, 0, data, code));
    EXPECT_EQ(code, 0x05040000u);

    const uint8_t ownNode = 1;
    ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "NodeId", &ownNode, 1, &errorInfo));
    EXPECT_TRUE(ReadObject(0x1000, 0, data, code)) << std::hex << code;
    EXPECT_EQ(data, (std::vector<uint8_t>{0x92, 0x01, 0x02, 0x00}));

    // A layer-3 "NodeId" that the command carries comes before the handle's setting.
    auto command = MakeCommand(Gateway::kReadObject);
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(Layer::Device);
    set->AddEntry("NodeId", &otherNode, 1);
    set->SetValue("NodeId", &otherNode, 1);
    command->GetLayerParameterStack()->AddLayerParameterSet(std::move(set));
    EXPECT_FALSE(ReadObject(0x1000, 0, data, code, command.get()));
    EXPECT_EQ(code, 0x05040000u);

    // A setting the Kora4 gateway does not declare cannot be written.
    EXPECT_FALSE(m_manager->SetLayerParameter(Layer::Device, m_handle, "AxisId", &ownNode, 1, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x1000000Cu);
}

TEST_F(Kora4OverSerialV2, ClosedHandleIsReusedAndCommandsOnItFail)
{
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_manager->CloseDevice(m_handle, &errorInfo));
    auto command = MakeCommand(Gateway::kReadObject);
    EXPECT_FALSE(m_manager->ExecuteCommand(command.get(), m_handle, 0));
    EXPECT_FALSE(m_manager->CloseDevice(m_handle, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x10000003u);
    m_handle = m_manager->OpenDevice(kDevice, kStack, kInterface, m_port, &errorInfo);
    EXPECT_EQ(m_handle, CHandleRegistrationMap_DCS::kFirstHandle);
    std::vector<uint8_t> data;
    uint32_t code = 0;
    EXPECT_TRUE(ReadObject(0x1000, 0, data, code)) << std::hex << code;
}

// A second thread on the same handle waits while the first runs a segmented read, and gets in
// after the last segment.
using Kora4OverSerialV2Concurrency = Kora4OverSerialV2;

TEST_F(Kora4OverSerialV2Concurrency, SecondThreadWaitsForTheSegmentedTransfer)
{
    WriteSegmented(0x2201, Pattern(1000));
    uint32_t completeSize = 0;
    std::vector<uint8_t> read;
    InitiateRead(0x2201, completeSize, read);

    std::atomic<bool> lastSegmentStarted{false};
    std::atomic<bool> otherSawLastSegment{false};
    std::promise<void> otherStarted;
    std::vector<uint8_t> otherData;
    uint32_t otherCode = 0;
    auto other = std::async(std::launch::async, [&] {
        otherStarted.set_value();
        const bool ok = ReadObject(0x2200, 3, otherData, otherCode);
        otherSawLastSegment = lastSegmentStarted.load();
        return ok;
    });
    otherStarted.get_future().wait();
    // The other thread is held at the handle while the transfer is open.
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);

    ReadSegments(read, [&] { lastSegmentStarted = true; }, completeSize);
    EXPECT_EQ(read, Pattern(1000));

    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(other.get()) << std::hex << otherCode;
    EXPECT_TRUE(otherSawLastSegment);
}

namespace
{
// The simulated device behind a slow line: it answers 200 ms after a request, 5 ms a byte.
class Kora4OverPacedSerialV2 : public Kora4OverSerialV2
{
protected:
    Kora4OverPacedSerialV2() { m_simulatorOptions = {"--latency:200", "--byte-delay:5"}; }
};

// A device that takes two seconds to answer, so that it can be ended while the host waits for the
// answer of a request that went out.
class Kora4OverSlowToAnswerSerialV2 : public Kora4OverSerialV2
{
protected:
    Kora4OverSlowToAnswerSerialV2() { m_simulatorOptions = {"--latency:2000"}; }

    // Waits, a bounded time, until the line trace holds the text.
    static bool WaitForTrace(const std::string& path, const std::string& text)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do
        {
            std::ifstream file(path, std::ios::binary);
            const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (content.find(text) != std::string::npos)
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
};

// The simulated device behind a line at about 9600 baud: it answers 300 ms after a request, a
// millisecond a byte, so that the answers of a segmented read (some 270 bytes on the line) begin
// well before a time-out of 500 ms and end well after it, while each read of the port still gets
// its bytes within the time-out.
class Kora4OverSlowSerialV2 : public Kora4OverSerialV2
{
protected:
    Kora4OverSlowSerialV2() { m_simulatorOptions = {"--latency:300", "--byte-delay:1"}; }
};

// Late answers: requests 12, 20 and 28 are answered just past the time-out a handle on RS232
// starts with, at twice it and far beyond it.
class Kora4OverSerialV2WithLateAnswers : public Kora4OverSerialV2
{
protected:
    static constexpr uint32_t kTimeout = CGatewayRS232ToWin32::kDefaultTimeout;

    Kora4OverSerialV2WithLateAnswers()
    {
        m_simulatorOptions = {Late(12, kTimeout + 50), Late(20, 2 * kTimeout), Late(28, 4 * kTimeout + 100)};
    }

    static std::string Late(int request, uint32_t milliseconds)
    {
        return "--fault:late@" + std::to_string(request) + ":" + std::to_string(milliseconds);
    }
};

// Every tenth answer comes 600 ms late and the answer of the request after it is lost, on a
// handle with a time-out of 300 ms: the late answer is the only frame the next request could see.
class Kora4OverSerialV2WithLateAndLostAnswers : public Kora4OverSerialV2WithLateAnswers
{
protected:
    static constexpr uint32_t kShortTimeout = 300;

    Kora4OverSerialV2WithLateAndLostAnswers()
    {
        m_simulatorOptions = {"--fault:late@12/10:" + std::to_string(2 * kShortTimeout), "--fault:drop@13/10"};
    }
};
}

// An answer that begins before the time-out is read to its end, also when it ends after it and a
// stuffed 0x90 costs one more read: 200 ms latency, 14 bytes or more at 5 ms, time-out 250 ms.
TEST_F(Kora4OverPacedSerialV2, AnAnswerThatBeganInTimeIsReadToItsEnd)
{
    uint32_t code = 0;
    ASSERT_TRUE(WriteObject(0x2200, 3, {0x90, 0x01, 0x90, 0x02}, code)) << std::hex << code;
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_manager->SetProtocolStackSettings(m_handle, 115200, 250, false, &errorInfo));
    for (int round = 0; round < 2; ++round)
    {
        std::vector<uint8_t> data;
        ASSERT_TRUE(ReadObject(0x2200, 3, data, code)) << std::hex << code;
        EXPECT_EQ(data, (std::vector<uint8_t>{0x90, 0x01, 0x90, 0x02}));
    }
}

// A segmented read at 9600 baud whose answers begin in time and end after the time-out: every
// segment is read to its end, within the bound the longest frame sets at that rate.
TEST_F(Kora4OverSlowSerialV2, SegmentsThatEndAfterTheTimeoutAreReadWhole)
{
    const std::vector<uint8_t> data = Pattern(600);
    CErrorInfo errorInfo;
    // The data goes in with time to spare, so that only the reads below meet the short time-out.
    ASSERT_TRUE(m_manager->SetProtocolStackSettings(m_handle, 115200, 5000, false, &errorInfo));
    WriteSegmented(0x2201, data);
    ASSERT_TRUE(m_manager->SetProtocolStackSettings(m_handle, 9600, 500, false, &errorInfo));
    uint32_t completeSize = 0;
    std::vector<uint8_t> read;
    const auto start = std::chrono::steady_clock::now();
    InitiateRead(0x2201, completeSize, read);
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500))
        << "the first answer ends after the time-out";
    EXPECT_EQ(completeSize, 600u);
    ReadSegments(read);
    EXPECT_EQ(read, data);
}

// A late answer is never taken for the answer of the next request: every read that succeeds gives
// the value the device holds for its object, and every read ends within its time-out, the settle
// after a failed one and the longest frame.
TEST_F(Kora4OverSerialV2WithLateAnswers, NoReadAnswersWithTheValueOfAnotherObject)
{
    const std::vector<uint8_t> values[] = {{0x11, 0x00, 0x00, 0x00}, {0x22, 0x23, 0x00, 0x00}, {0x31, 0x32, 0x33, 0x34}};
    uint32_t code = 0;
    for (uint8_t subIndex = 1; subIndex <= 3; ++subIndex)
    {
        const std::vector<uint8_t>& value = values[subIndex - 1];
        ASSERT_TRUE(WriteObject(0x2200, subIndex, std::vector<uint8_t>(value.begin(), value.begin() + (subIndex == 3 ? 4 : subIndex)), code))
            << std::hex << code;
    }
    CErrorInfo errorInfo;
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    ASSERT_TRUE(m_manager->GetProtocolStackSettings(m_handle, &baudrate, &timeout, &errorInfo));
    ASSERT_EQ(timeout, kTimeout) << "the handle keeps the port's default";
    int failures = 0;
    for (int round = 0; round < 30; ++round)
    {
        const auto subIndex = static_cast<uint8_t>(1 + round % 3);
        SCOPED_TRACE(round);
        std::vector<uint8_t> data;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = ReadObject(0x2200, subIndex, data, code);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT(elapsed, std::chrono::milliseconds((CGatewayZeltoSerialV2ToI::kSettleTimeouts + 1) * kTimeout +
                                                     CGatewayZeltoSerialV2ToI::kSettleGap + 300));
        if (ok)
        {
            EXPECT_EQ(data, values[subIndex - 1]);
        }
        else
        {
            ++failures;
            EXPECT_EQ(code, 0x34000007u);
        }
    }
    EXPECT_GE(failures, 3) << "each late answer fails its own request";
}

// A device that hangs up while the host waits for the answer of a request that went out ends the
// call at once with the read error, long before its time-out.
TEST_F(Kora4OverSlowToAnswerSerialV2, AHangUpDuringACallEndsItAtOnce)
{
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_manager->SetProtocolStackSettings(m_handle, 115200, 5000, false, &errorInfo));
    const std::string trace = m_simulator.GetRuntimeFolder() + "/line.trace";
    ASSERT_TRUE(m_manager->StartLineTrace(m_handle, trace, &errorInfo)) << std::hex << errorInfo.GetErrorCode();
    auto call = std::async(std::launch::async, [this] {
        std::vector<uint8_t> data;
        uint32_t code = 0;
        ReadObject(0x2200, 3, data, code);
        return std::make_pair(code, std::chrono::steady_clock::now());
    });
    // The request is on the line once its frame is written; the device answers two seconds later.
    ASSERT_TRUE(WaitForTrace(trace, "WriteData Succeeded"));
    int exitCode = 0;
    ASSERT_TRUE(m_simulator.Stop(SIGKILL, 5000, exitCode));
    // The device is gone once it has been reaped (a loaded machine can take a while to end it).
    const auto hangUp = std::chrono::steady_clock::now();
    ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto [code, returned] = call.get();
    EXPECT_EQ(code, 0x34000007u);
    const auto afterHangUp = std::chrono::duration_cast<std::chrono::milliseconds>(returned - hangUp);
    RecordProperty("MillisecondsAfterHangUp", static_cast<int>(afterHangUp.count()));
    std::printf("the call returned %d ms after the hang-up\n", static_cast<int>(afterHangUp.count()));
    EXPECT_LT(afterHangUp, std::chrono::milliseconds(1000));
}

// A late answer followed by a request whose own answer is lost: that request fails, and no read
// answers with the value of another object.
TEST_F(Kora4OverSerialV2WithLateAndLostAnswers, NoReadAnswersWithTheLateValue)
{
    const std::vector<uint8_t> values[] = {{0x11, 0x00, 0x00, 0x00}, {0x22, 0x23, 0x00, 0x00}, {0x31, 0x32, 0x33, 0x34}};
    uint32_t code = 0;
    for (uint8_t subIndex = 1; subIndex <= 3; ++subIndex)
    {
        const std::vector<uint8_t>& value = values[subIndex - 1];
        ASSERT_TRUE(WriteObject(0x2200, subIndex, std::vector<uint8_t>(value.begin(), value.begin() + (subIndex == 3 ? 4 : subIndex)), code))
            << std::hex << code;
    }
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_manager->SetProtocolStackSettings(m_handle, 115200, kShortTimeout, false, &errorInfo));
    int failures = 0;
    for (int round = 0; round < 30; ++round)
    {
        const auto subIndex = static_cast<uint8_t>(1 + round % 3);
        SCOPED_TRACE(round);
        std::vector<uint8_t> data;
        if (ReadObject(0x2200, subIndex, data, code))
        {
            EXPECT_EQ(data, values[subIndex - 1]);
        }
        else
        {
            ++failures;
            EXPECT_EQ(code, 0x34000007u);
        }
    }
    EXPECT_GE(failures, 4) << "each late answer and each lost one fails its own request";
}

// A 1,000-byte object read at 9600 baud with the time-out a handle on RS232 starts with: every
// byte of it is 0x90, sent doubled, so that each segment's answer takes longer on the line than
// the time-out.
TEST_F(Kora4OverSlowSerialV2, AThousandByteObjectAt9600BaudIsReadWithTheDefaultTimeout)
{
    const std::vector<uint8_t> data(1000, 0x90);
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_manager->SetProtocolStackSettings(m_handle, 115200, 5000, false, &errorInfo));
    WriteSegmented(0x2201, data);
    ASSERT_TRUE(m_manager->SetProtocolStackSettings(m_handle, 9600, CGatewayRS232ToWin32::kDefaultTimeout, false,
                                                    &errorInfo));
    uint32_t completeSize = 0;
    std::vector<uint8_t> read;
    InitiateRead(0x2201, completeSize, read);
    EXPECT_EQ(completeSize, 1000u);
    const auto start = std::chrono::steady_clock::now();
    ReadSegments(read);
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3 * CGatewayRS232ToWin32::kDefaultTimeout))
        << "the segments' answers outlast the time-out";
    EXPECT_EQ(read, data);
}
