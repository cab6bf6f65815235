// A Dekt device opened through the device command set manager on the ZeltoSerialV2 stack over
// RS232, on the pseudo-terminal of the device simulator playing models/dekt.sim: answers that the
// model scripts (of the wrong size, with a device code, with the wrong toggle bit), segmented reads
// that free or keep every lock, the refused oversized segment, the LSS frame as the device passed
// it on, and the CAN frame commands the gateway does not carry. Then a Prax2 device on the Brel
// model. The Dekt model numbers the requests from 1 and shows the latest number in 0x5F11 sub 1,
// so that a test sees whether a command sent anything.
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "core/settings/SettingsKey.h"
#include "device/Command_DCS_Brel.h"
#include "device/Command_DCS_Dekt.h"
#include "device/DeviceCommandSetManager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/device_gateways/CommandValues.h"
#include "tests/device_gateways/ScriptedSerialLayer.h"
#include "tests/support/DcsOnSimulatorFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kReadObject = 0x70010;
constexpr uint32_t kInitiateSegmentedRead = 0x70011;
constexpr uint32_t kSegmentedRead = 0x70012;
constexpr uint32_t kInitiateSegmentedWrite = 0x70014;
constexpr uint32_t kSegmentedWrite = 0x70015;
constexpr uint32_t kSendLSSFrame = 0x70040;
constexpr uint8_t kToggleBit = 0x01;
constexpr uint8_t kLastSegmentBit = 0x02;

constexpr uint32_t kBadDataSize = ErrorCode::kV2BadDataSizeReceived;
constexpr uint32_t kNotSupported = ErrorCode::kFunctionNotSupported;
constexpr uint32_t kBadParameter = ErrorCode::kBadParameter;
constexpr uint32_t kToggleError = 0x05030000;
constexpr uint32_t kObjectMissing = 0x06020000;

// The model's objects of 3 and 600 bytes.
constexpr uint16_t kThreeBytes = 0x2202;
constexpr uint16_t kSixHundredBytes = 0x2203;

std::string Hex(const Bytes& bytes)
{
    std::string text;
    for (uint8_t byte : bytes)
    {
        static const char digits[] = "0123456789ABCDEF";
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

Bytes Pattern(size_t size)
{
    Bytes data(size);
    for (size_t position = 0; position < size; ++position)
    {
        data[position] = static_cast<uint8_t>(position * 7 + 3);
    }
    return data;
}

// The model line that scripts the answer data to request n.
std::string Script(uint32_t request, const Bytes& answer)
{
    return "Object 0x5F10 " + std::to_string(request) + " Domain const hex:" + Hex(answer) + "\n";
}

// The simulator on a pseudo-terminal listed as an RS232 port, and a device opened on it through
// the device command set manager.
class SerialDeviceOnSimulator : public CDcsOnSimulatorTest<>
{
protected:
    // The device on the simulator playing the model file with the lines appended.
    void Open(const char* device, const char* modelFile, const std::string& lines)
    {
        std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/" + modelFile);
        std::stringstream text;
        text << file.rdbuf() << lines;
        const std::string model = m_simulator.WriteFile(modelFile, text.str());
        ASSERT_TRUE(m_simulator.Start({"--pty", "-cf:" + model}));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        ASSERT_NO_FATAL_FAILURE(ListSerialPort("SerialSimulator"));
        ASSERT_NO_FATAL_FAILURE(OpenDevice(0x5D18, device, "ZELTO SERIAL V2", "RS232"));
    }

    // False without a device (the open failed, and said so).
    bool Execute(CCommandRoot& command) { return m_manager && m_manager->ExecuteCommand(&command, m_handle, 0); }
};

class DektOverSerialV2 : public SerialDeviceOnSimulator
{
protected:
    // The Dekt model with objects of 3 and 600 bytes and the lines given.
    void OpenDekt(const std::string& lines = {})
    {
        Open("DEKT", "dekt.sim",
             "Object 0x2202 0 Domain ro hex:" + Hex({0x0A, 0x0B, 0x0C}) + "\n" + "Object 0x2203 0 Domain ro hex:" +
                 Hex(Pattern(600)) + "\n" + lines);
    }

    static std::unique_ptr<CCommandRoot> Command(uint32_t id) { return std::make_unique<CCommand_DCS_Dekt>(id); }

    std::unique_ptr<CCommandRoot> Object(uint32_t id, uint16_t index, uint8_t subIndex)
    {
        auto command = Command(id);
        SetInput<uint16_t>(*command, 0, index);
        SetInput<uint8_t>(*command, 1, subIndex);
        Execute(*command);
        return command;
    }

    std::unique_ptr<CCommandRoot> SegmentRead(uint8_t controlByte)
    {
        auto segment = Command(kSegmentedRead);
        SetInput<uint8_t>(*segment, 0, controlByte);
        Execute(*segment);
        return segment;
    }

    std::unique_ptr<CCommandRoot> SegmentWrite(uint8_t controlByte, const Bytes& data)
    {
        auto segment = Command(kSegmentedWrite);
        SetInput<uint8_t>(*segment, 0, controlByte);
        SetInputBytes(*segment, 1, data);
        Execute(*segment);
        return segment;
    }

    // The number of the latest request, which this read is.
    uint32_t RequestNumber()
    {
        auto read = Object(kReadObject, 0x5F11, 1);
        EXPECT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*read);
        return ReturnedNumber(*read, 1);
    }

    // A read on another thread that must not wait for the handle.
    void ExpectAnotherThreadGetsThrough()
    {
        auto other = std::async(std::launch::async, [this] { return Object(kReadObject, 0x1000, 0); });
        ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        auto read = other.get();
        EXPECT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*read);
    }
};
}

// The answers reach the gateway as the line carries them, in 16-bit words: 9 bytes arrive as 10.
TEST_F(DektOverSerialV2, ReadObjectTakesExactlyEightBytesAndPassesTheDeviceCodeUp)
{
    const struct
    {
        Bytes answer;
        uint32_t code;
    } cases[] = {
        {Concat({Le32(0), {0x92, 0x01}}), kBadDataSize},
        {Concat({Le32(0), Le32(0x192), {0x00}}), kBadDataSize},
        {Concat({Le32(0), Le32(0x192), {0x00, 0x00}}), kBadDataSize},
        {Concat({Le32(kObjectMissing), Le32(0)}), kObjectMissing},
    };
    std::string lines;
    uint32_t request = 0;
    for (const auto& item : cases)
    {
        lines += Script(++request, item.answer);
    }
    OpenDekt(lines);
    for (const auto& item : cases)
    {
        SCOPED_TRACE(Hex(item.answer));
        auto read = Object(kReadObject, 0x1000, 0);
        EXPECT_EQ(read->GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*read), item.code) << std::hex << ErrorCodeOf(*read);
        EXPECT_EQ(ReturnedNumber(*read, 0), item.code == kObjectMissing ? kObjectMissing : 0u);
        EXPECT_EQ(ErrorProducerOf(*read), item.code == kBadDataSize ? "GatewayDektToZeltoSerialV2" : "");
    }
    // The device's own answers: a value, and a missing object; every read went out.
    auto read = Object(kReadObject, 0x1000, 0);
    EXPECT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*read);
    EXPECT_EQ(ReturnedBytes(*read, 1), Le32(0x00020192));
    auto missing = Object(kReadObject, 0x5555, 0);
    EXPECT_EQ(ErrorCodeOf(*missing), kObjectMissing);
    EXPECT_EQ(RequestNumber(), request + 3);
}

TEST_F(DektOverSerialV2, ExpeditedAndSegmentedTransfersEachWay)
{
    OpenDekt();
    auto write = Command(0x70013);
    SetInput<uint16_t>(*write, 0, 0x2200);
    SetInput<uint8_t>(*write, 1, 3);
    SetInputBytes(*write, 2, {0x78, 0x56, 0x34, 0x12});
    SetInput<uint32_t>(*write, 3, 4);
    ASSERT_TRUE(Execute(*write)) << std::hex << ErrorCodeOf(*write);
    EXPECT_EQ(ReturnedBytes(*Object(kReadObject, 0x2200, 3), 1), (Bytes{0x78, 0x56, 0x34, 0x12}));

    const Bytes data = Pattern(1000);
    auto initiate = Command(kInitiateSegmentedWrite);
    SetInput<uint16_t>(*initiate, 0, 0x2201);
    SetInput<uint8_t>(*initiate, 1, 0);
    SetInput<uint32_t>(*initiate, 2, static_cast<uint32_t>(data.size()));
    ASSERT_TRUE(Execute(*initiate)) << std::hex << ErrorCodeOf(*initiate);
    uint8_t toggle = 0;
    for (size_t offset = 0; offset < data.size(); offset += 255)
    {
        const size_t length = std::min<size_t>(255, data.size() - offset);
        const bool last = offset + length == data.size();
        auto segment = SegmentWrite(static_cast<uint8_t>(toggle | (last ? kLastSegmentBit : 0)),
                                    Bytes(data.begin() + static_cast<long>(offset),
                                          data.begin() + static_cast<long>(offset + length)));
        ASSERT_EQ(segment->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*segment);
        EXPECT_EQ(ReturnedNumber(*segment, 2), length);
        toggle ^= kToggleBit;
    }

    auto first = Object(kInitiateSegmentedRead, 0x2201, 0);
    ASSERT_EQ(first->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*first);
    EXPECT_EQ(ReturnedNumber(*first, 1), 1000u);
    Bytes read = ReturnedBytes(*first, 3);
    toggle = 0;
    for (int segments = 0; segments < 10; ++segments)
    {
        auto segment = SegmentRead(toggle);
        ASSERT_EQ(segment->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*segment);
        const Bytes piece = ReturnedBytes(*segment, 3);
        read.insert(read.end(), piece.begin(), piece.end());
        if ((ReturnedNumber(*segment, 1) & kLastSegmentBit) != 0)
        {
            break;
        }
        toggle ^= kToggleBit;
    }
    EXPECT_EQ(read, data);
}

// Two toggle errors: the device's own code for a segment that repeats the toggle bit, and the
// gateway's for an answer that does not echo it. Either ends the transfer: the next segment is not
// carried, and nothing goes out for it.
TEST_F(DektOverSerialV2, ARepeatedToggleEndsTheTransfer)
{
    // Requests 1 to 3 run the device's transfer; request 5 is the second initiate's segment.
    OpenDekt(Script(5, Concat({Le32(0), {0x01, kToggleBit, 0xEE, 0x00}})));
    ASSERT_EQ(Object(kInitiateSegmentedRead, kSixHundredBytes, 0)->GetStatus(), CommandStatus::Successful);
    ASSERT_EQ(SegmentRead(0)->GetStatus(), CommandStatus::Successful);
    auto repeated = SegmentRead(0);
    EXPECT_EQ(repeated->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*repeated), kToggleError);
    EXPECT_EQ(ReturnedNumber(*repeated, 0), kToggleError);
    auto after = SegmentRead(kToggleBit);
    EXPECT_EQ(ErrorCodeOf(*after), kNotSupported);

    ASSERT_EQ(Object(kInitiateSegmentedRead, kSixHundredBytes, 0)->GetStatus(), CommandStatus::Successful);
    auto unechoed = SegmentRead(0);
    EXPECT_EQ(unechoed->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*unechoed), kToggleError);
    EXPECT_EQ(ErrorProducerOf(*unechoed), "GatewayDektToZeltoSerialV2");
    EXPECT_EQ(ErrorCodeOf(*SegmentRead(kToggleBit)), kNotSupported);
    EXPECT_EQ(RequestNumber(), 6u);
}

TEST_F(DektOverSerialV2, ASegmentOfMoreThan255BytesIsRefusedAndEndsTheTransfer)
{
    OpenDekt();
    const uint32_t before = RequestNumber();
    auto initiate = Command(kInitiateSegmentedWrite);
    SetInput<uint16_t>(*initiate, 0, 0x2201);
    SetInput<uint8_t>(*initiate, 1, 0);
    SetInput<uint32_t>(*initiate, 2, 300);
    ASSERT_TRUE(Execute(*initiate)) << std::hex << ErrorCodeOf(*initiate);
    auto oversized = SegmentWrite(0, Pattern(256));
    EXPECT_EQ(oversized->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*oversized), kBadParameter);
    EXPECT_EQ(ErrorProducerOf(*oversized), "GatewayDektToZeltoSerialV2");
    EXPECT_EQ(ErrorCodeOf(*SegmentWrite(0, Pattern(255))), kNotSupported);
    // Only the initiate went out.
    EXPECT_EQ(RequestNumber(), before + 2);
}

TEST_F(DektOverSerialV2, AnLssFrameOfThreeBytesGoesOutWithFiveZeros)
{
    OpenDekt();
    const struct
    {
        Bytes data;
        uint32_t low, high;
    } cases[] = {{{1, 2, 3, 4, 5, 6, 7, 8}, 0x04030201, 0x08070605}, {{0x11, 0x22, 0x33}, 0x00332211, 0}};
    for (const auto& item : cases)
    {
        auto send = Command(kSendLSSFrame);
        SetInputBytes(*send, 0, item.data);
        ASSERT_TRUE(Execute(*send)) << std::hex << ErrorCodeOf(*send);
        EXPECT_EQ(ReturnedNumber(*Object(kReadObject, 0x5F11, 2), 1), item.low);
        EXPECT_EQ(ReturnedNumber(*Object(kReadObject, 0x5F11, 3), 1), item.high);
    }
}

TEST_F(DektOverSerialV2, CanFrameCommandsAreNotCarried)
{
    OpenDekt();
    const uint32_t before = RequestNumber();
    for (uint32_t id : {0x70030u, 0x70031u, 0x70032u})
    {
        auto command = Command(id);
        EXPECT_FALSE(Execute(*command)) << std::hex << id;
        EXPECT_EQ(ErrorCodeOf(*command), kNotSupported) << std::hex << id;
    }
    EXPECT_EQ(RequestNumber(), before + 1);
}

// Whether a segmented read keeps the locks from the gateway down to the port for its owner: an
// object that came whole in the first answer frees them at once, a longer one keeps them until its
// last segment.
using DektOverSerialV2Concurrency = DektOverSerialV2;

TEST_F(DektOverSerialV2Concurrency, AnObjectThatCameWholeFreesEveryLock)
{
    OpenDekt();
    auto initiate = Object(kInitiateSegmentedRead, kThreeBytes, 0);
    ASSERT_EQ(initiate->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*initiate);
    EXPECT_EQ(ReturnedNumber(*initiate, 1), 3u);
    EXPECT_EQ(ReturnedNumber(*initiate, 2), 3u);
    EXPECT_EQ(ReturnedBytes(*initiate, 3), (Bytes{0x0A, 0x0B, 0x0C}));
    ExpectAnotherThreadGetsThrough();
    // No transfer is left for a segment.
    const uint32_t before = RequestNumber();
    EXPECT_EQ(ErrorCodeOf(*SegmentRead(0)), kNotSupported);
    EXPECT_EQ(RequestNumber(), before + 1);
}

TEST_F(DektOverSerialV2Concurrency, ALongerObjectKeepsTheLocksUntilItsLastSegment)
{
    OpenDekt("Object 0x2203 0 Domain ro hex:" + Hex(Pattern(300)) + "\n");
    auto initiate = Object(kInitiateSegmentedRead, kSixHundredBytes, 0);
    ASSERT_EQ(initiate->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*initiate);
    EXPECT_EQ(ReturnedNumber(*initiate, 1), 300u);
    EXPECT_EQ(ReturnedNumber(*initiate, 2), 255u);

    std::promise<void> started;
    auto other = std::async(std::launch::async, [this, &started] {
        started.set_value();
        return Object(kReadObject, 0x1000, 0);
    });
    started.get_future().wait();
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);

    auto last = SegmentRead(0);
    EXPECT_EQ(last->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*last);
    EXPECT_EQ(ReturnedNumber(*last, 2), 45u);
    EXPECT_NE(ReturnedNumber(*last, 1) & kLastSegmentBit, 0u);
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto read = other.get();
    EXPECT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*read);
}

// A Prax2 device speaks the Brel commands over the Brel model.
TEST_F(SerialDeviceOnSimulator, Prax2CarriesTheBrelCommandsOnly)
{
    Open("PRAX2", "brel.sim", "");
    auto brel = std::make_unique<CCommand_DCS_Brel>(0x90010);
    SetInput<uint16_t>(*brel, 0, 0x1000);
    EXPECT_TRUE(Execute(*brel)) << std::hex << ErrorCodeOf(*brel);
    EXPECT_EQ(ReturnedBytes(*brel, 1), Le32(0x00020192));

    auto dekt = std::make_unique<CCommand_DCS_Dekt>(kReadObject);
    SetInput<uint16_t>(*dekt, 0, 0x1000);
    EXPECT_FALSE(Execute(*dekt));
    EXPECT_EQ(ErrorCodeOf(*dekt), kNotSupported);
}
