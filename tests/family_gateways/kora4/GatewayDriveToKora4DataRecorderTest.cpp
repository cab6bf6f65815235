// The data recorder commands of the Kora4 drive gateway on the simulated drive: recorder
// parameters, trigger types, the channel configuration that the gateway keeps, the recorder
// control and status, and the recorded buffer taken apart by channel.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/kora4/GatewayDriveToKora4.h"
#include "kmx/Command_KMX_DataRecorder.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The CANopen abort code for a value outside its range, given here for a sampling period that the
// device object cannot hold.
constexpr uint32_t kErrorValueRange = 0x06090030;

using KmxCommandId::DataRecorder::kSetRecorderParameter;
using KmxCommandId::DataRecorder::kGetRecorderParameter;
using KmxCommandId::DataRecorder::kEnableTrigger;
using KmxCommandId::DataRecorder::kDisableAllTrigger;
using KmxCommandId::DataRecorder::kActivateChannel;
using KmxCommandId::DataRecorder::kDeactivateAllChannels;
using KmxCommandId::DataRecorder::kActiveChannel;
using KmxCommandId::DataRecorder::kGetVariable;
using KmxCommandId::DataRecorder::kGetMaxNumberOfSamples;
using KmxCommandId::DataRecorder::kGetNbOfRecordedSamples;
using KmxCommandId::DataRecorder::kSetNbOfPrecedingSamples;
using KmxCommandId::DataRecorder::kGetNbOfPrecedingSamples;
using KmxCommandId::DataRecorder::kGetNumberOfSamplingVariables;
using KmxCommandId::DataRecorder::kGetSamplingPeriod;
using KmxCommandId::DataRecorder::kStartRecorder;
using KmxCommandId::DataRecorder::kStopRecorder;
using KmxCommandId::DataRecorder::kForceTrigger;
using KmxCommandId::DataRecorder::kIsRecorderRunning;
using KmxCommandId::DataRecorder::kIsRecorderTriggered;
using KmxCommandId::DataRecorder::kGetRecorderStatus;
using KmxCommandId::DataRecorder::kSetRecorderConfiguration;
using KmxCommandId::DataRecorder::kGetRecorderConfiguration;
using KmxCommandId::DataRecorder::kReadChannelVectorSize;
using KmxCommandId::DataRecorder::kReadChannelDataVector;
using KmxCommandId::DataRecorder::kGetVectorStartOffset;
using KmxCommandId::DataRecorder::kReadDataBuffer;

// A 4-byte variable to record and the recorded chunks writable by the test.
constexpr const char* kRecorderObjects = "Object 0x2200 1 UInt32 rw 0x12345678\n"
                                         "Object 0x31E6 1 Domain rw hex: size=2000\n"
                                         "Object 0x31E7 1 Domain rw hex: size=2000\n"
                                         "Object 0x31E8 1 Domain rw hex: size=2000\n"
                                         "Object 0x31E9 1 Domain rw hex: size=2000\n";

// Gives the lowest size bytes, least significant first: 0x12345678 becomes 78 56 34 12 with size 4
// and 78 56 with size 2. The size must not exceed 4, because shifting a 32-bit value by 32 bits or
// more is undefined.
std::vector<uint8_t> LittleEndian(uint32_t value, size_t size)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < size; ++i)
    {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    return bytes;
}

// Runs recorder commands on one gateway object per test. The gateway remembers channels and
// trigger between commands, so the order of the calls in a test matters: a buffer can be read only
// after a channel was activated on the same gateway.
class Kora4DataRecorder : public CKora4SimulatorFixture
{
protected:
    // Called by the base fixture for lines to add to the simulated device model. The data chunks
    // become writable this way, so a test can plant samples without recording.
    std::string ExtraModelLines() const override { return kRecorderObjects; }

    // Runs the command with the given inputs (by index, each of its own width) on the gateway.
    template <class... TInputs> std::unique_ptr<CCommand_KMX_DataRecorder> RunCommand(uint32_t id, TInputs... inputs)
    {
        auto command = std::make_unique<CCommand_KMX_DataRecorder>(id);
        int index = 0;
        (SetInput(*command, index++, inputs), ...);
        Run(m_gateway, *command);
        return command;
    }

    // For commands without inputs of interest; the command and its return values are dropped.
    bool Succeeds(uint32_t id) { return RunCommand(id)->GetStatus() == CommandStatus::Successful; }

    // Gives the first return value of a command run without inputs. A failed status is reported
    // but does not stop the test, so the value that follows may be the one of a failed command.
    // TValue has to match the width of that return value.
    template <class TValue> TValue Answer(uint32_t id)
    {
        const auto command = RunCommand(id);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << id;
        return Return<TValue>(*command, 0);
    }

    // Sets a value the host cannot write, through the simulator's control object.
    void SetDeviceOwnValue(uint16_t index, uint8_t subIndex, uint32_t value)
    {
        // Selects the target for the value written next: index in the upper 16 bits, subindex in
        // bits 8 to 15. For 0x3141 subindex 1 this is 0x31410100.
        ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x5F00, 2, (static_cast<uint32_t>(index) << 16) | (subIndex << 8)));
        ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x5F00, 3, value));
    }

    // Reads subindexes 1 to 5 of the trigger object in that order, so the result can be compared
    // as a whole with the lists in the tests. Subindex 2 is a one-byte object and is read in that
    // width.
    std::vector<uint32_t> TriggerObjects()
    {
        return {ReadDeviceValue<uint32_t>(0x31E2, 1), ReadDeviceValue<uint8_t>(0x31E2, 2),
                ReadDeviceValue<uint32_t>(0x31E2, 3), ReadDeviceValue<uint32_t>(0x31E2, 4),
                ReadDeviceValue<uint32_t>(0x31E2, 5)};
    }

    // Reads what the device holds, not what the gateway remembers; the tests compare the two
    // views. Channel 1 is element 0 of the result.
    std::vector<uint32_t> ChannelVariables()
    {
        std::vector<uint32_t> variables;
        for (uint8_t channel = 1; channel <= 4; ++channel)
        {
            // A variable is packed as index, subindex and a zero low byte, so 0x6041 subindex 0
            // reads as 0x60410000. An unused channel reads 0.
            variables.push_back(ReadDeviceValue<uint32_t>(0x31E0, channel));
        }
        return variables;
    }

    // Writes through the gateway's own object access and not through a command, because a chunk
    // may be longer than a plain value. The chunk for block j is subindex 1 of 0x31E6 + j.
    void WriteChunk(uint16_t index, const std::vector<uint8_t>& bytes)
    {
        CErrorInfo errorInfo;
        uint32_t written = 0;
        ASSERT_TRUE(m_gateway.WriteObjectAnySize(GetManager(), GetHandle(), 0, index, 1, bytes.data(),
                                                 static_cast<uint32_t>(bytes.size()), &written, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
    }

    // Waits, bounded, until the recorder has stopped by itself.
    bool WaitUntilStopped()
    {
        // 200 attempts with 10 ms between them give the recorder at least two seconds before the
        // test gives up.
        for (int attempt = 0; attempt < 200; ++attempt)
        {
            const auto command = RunCommand(kIsRecorderRunning);
            // The status is checked as well, since a failed query may also return 0 and must not
            // pass for a stopped recorder.
            if (command->GetStatus() == CommandStatus::Successful && Return<int32_t>(*command, 0) == 0)
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Holds the channel and trigger configuration that the commands of one test build up.
    CGatewayDriveToKora4 m_gateway;
};

// The period is multiplied by 10 on the way to 0x31E1 subindex 1 and divided by 10 on the way
// back: 5 is stored as 50 and read as 5. The number of preceding samples passes unchanged to
// 0x31E2 subindex 6.
TEST_F(Kora4DataRecorder, RecorderParametersReachTheDeviceInItsUnits)
{
    auto command = RunCommand(kSetRecorderParameter, uint16_t{5}, uint16_t{7});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    // The device counts tenths of the KMX period.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x31E1, 1), 50);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x31E2, 6), 7);

    command = RunCommand(kGetRecorderParameter);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint16_t>(*command, 0), 5);
    EXPECT_EQ(Return<uint16_t>(*command, 1), 7);
    EXPECT_EQ(Answer<uint16_t>(kGetSamplingPeriod), 5);

    // This command shares its object with the second input of the recorder parameters, so it
    // replaces the 7 from above.
    RunCommand(kSetNbOfPrecedingSamples, uint16_t{9});
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x31E2, 6), 9);
    EXPECT_EQ(Answer<uint16_t>(kGetNbOfPrecedingSamples), 9);

    // Both size queries give 500 although no channel has been activated yet.
    EXPECT_EQ(Answer<uint16_t>(kGetMaxNumberOfSamples), 500);
    EXPECT_EQ(Answer<uint32_t>(kReadChannelVectorSize), 500u);
    EXPECT_EQ(Answer<uint16_t>(kGetNbOfRecordedSamples), 0);
    EXPECT_EQ(Answer<uint16_t>(kGetVectorStartOffset), 0);

    // A period whose device value would not fit the object is refused, not cut.
    command = RunCommand(kSetRecorderParameter, uint16_t{6554}, uint16_t{1});
    // 6554 * 10 is 65540 and exceeds the 65535 of a 16-bit object; cut to 16 bits it would be 4, a
    // very short period.
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), kErrorValueRange);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x31E1, 1), 50);
    // The second input is not written either: the period is checked before the first write, so a
    // refused command changes neither object.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x31E2, 6), 9);
    RunCommand(kSetRecorderParameter, uint16_t{6553}, uint16_t{1});
    // 6553 is the largest period that fits: 65530.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x31E1, 1), 65530);
}

// Two commands lead to the same trigger setup: one takes the type directly, the other in the low
// byte of a configuration word. Each row is run through both and must leave the same five objects.
TEST_F(Kora4DataRecorder, EachTriggerTypeWritesItsTriggerObjects)
{
    // The digital inputs of type 4 give its mask.
    SetDeviceOwnValue(0x3141, 1, 0x0005);
    struct SCase
    {
        uint8_t type;
        // The expected subindexes 1 to 5 of 0x31E2. The first is the watched variable, packed like
        // a channel variable: 0x31410100 is 0x3141 subindex 1.
        std::vector<uint32_t> objects;
    };
    const SCase cases[] = {
        {1, {0x60410000, 9, 0x1000, 0, 0x1000}},
        {2, {0x60410000, 8, 0x0008, 0, 0x0008}},
        {4, {0x31410100, 13, 0x0005, 0, 0xFFFFFFFF}},
        {8, {0x60410000, 9, 0x0400, 0, 0x0400}},
    };
    for (const SCase& test : cases)
    {
        for (const bool asConfiguration : {false, true})
        {
            // Subindex 4 must end as 0 in every row. The planted value shows that the handler
            // writes that 0 and does not rely on finding it.
            ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x31E2, 4, 0xDEAD));
            // The configuration's low byte is the trigger type.
            const auto command = asConfiguration
                                     ? RunCommand(kSetRecorderConfiguration, static_cast<uint16_t>(0x0100 | test.type))
                                     : RunCommand(kEnableTrigger, test.type);
            EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << int(test.type);
            EXPECT_EQ(TriggerObjects(), test.objects) << int(test.type);
            // The upper byte of the configuration word is not kept: 0x0104 reads back as 4.
            EXPECT_EQ(Answer<uint16_t>(kGetRecorderConfiguration), test.type);
        }
    }

    // A type without a trigger writes nothing and keeps the configuration.
    const std::vector<uint32_t> before = TriggerObjects();
    const auto command = RunCommand(kEnableTrigger, uint8_t{3});
    // 3 is refused although 1 and 2 are both known types, so the types are single choices and not
    // bits to be combined.
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), 0u);
    EXPECT_EQ(TriggerObjects(), before);
    // 8 is the type of the last row, the last one that was accepted.
    EXPECT_EQ(Answer<uint16_t>(kGetRecorderConfiguration), 8);
}

// A channel is described by its number, index, subindex and size. The device stores the variable,
// the gateway also the size, and the number of sampling variables is counted from the gateway's
// side.
TEST_F(Kora4DataRecorder, TheGatewayKeepsTheChannelConfiguration)
{
    auto command = RunCommand(kActivateChannel, uint8_t{2}, uint16_t{0x6064}, uint8_t{0}, uint8_t{4});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    RunCommand(kActivateChannel, uint8_t{1}, uint16_t{0x6041}, uint8_t{0}, uint8_t{2});
    // Channel 2 was activated first and still stands in second place: the number given decides the
    // place, not the order of the calls.
    EXPECT_EQ(ChannelVariables(), (std::vector<uint32_t>{0x60410000, 0x60640000, 0, 0}));
    EXPECT_EQ(Answer<uint16_t>(kGetNumberOfSamplingVariables), 2);

    // The device holds no size: ActiveChannel answers 0 and leaves a channel it knows alone.
    command = RunCommand(kActiveChannel, uint8_t{2});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint16_t>(*command, 0), 0x6064);
    EXPECT_EQ(Return<uint8_t>(*command, 1), 0);
    // The size comes back as 0 although the channel was activated with 4.
    EXPECT_EQ(Return<uint8_t>(*command, 2), 0);
    // The count is still 2, so the query has not replaced the remembered size 4 by the 0 it
    // answered.
    EXPECT_EQ(Answer<uint16_t>(kGetNumberOfSamplingVariables), 2);

    // Channels outside 1-4 fail without an error code and without a device access.
    for (const uint8_t channel : {uint8_t{0}, uint8_t{5}})
    {
        command = RunCommand(kActivateChannel, channel, uint16_t{0x6064}, uint8_t{0}, uint8_t{4});
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed) << int(channel);
        EXPECT_EQ(ErrorCodeOf(*command), 0u);
        command = RunCommand(kActiveChannel, channel);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed) << int(channel);
        EXPECT_EQ(ErrorCodeOf(*command), 0u);
    }
    // This command counts from 0, so 4 is the first number beyond the four channels, where the
    // channel commands refuse 5.
    command = RunCommand(kGetVariable, uint16_t{4});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), 0u);
    EXPECT_EQ(Answer<uint16_t>(kGetNumberOfSamplingVariables), 2);

    // The channel variables are 4-byte objects; clearing them takes 4 bytes each.
    command = RunCommand(kDeactivateAllChannels);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
    EXPECT_EQ(ChannelVariables(), (std::vector<uint32_t>{0, 0, 0, 0}));
    // The gateway forgets its channels together with the device, so both sides agree again.
    EXPECT_EQ(Answer<uint16_t>(kGetNumberOfSamplingVariables), 0);
}

// The gateway starts without knowledge of variables that are already on the device. Asking for one
// makes it take the channel over, with a size that depends on the command used.
TEST_F(Kora4DataRecorder, VariablesConfiguredElsewhereAreAdopted)
{
    // Another program configured channels 3 and 4.
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x31E0, 3, 0x60410000));
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x31E0, 4, 0x606C0100));
    // The count comes from the gateway's own configuration and does not yet include the two
    // variables just written.
    EXPECT_EQ(Answer<uint16_t>(kGetNumberOfSamplingVariables), 0);

    // GetVariable (from 0) takes the variable as a 2-byte channel.
    auto command = RunCommand(kGetVariable, uint16_t{2});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint16_t>(*command, 0), 0x6041);
    EXPECT_EQ(Return<uint16_t>(*command, 1), 0);
    // The device has no size to offer, so the command answers with the assumed 2 bytes.
    EXPECT_EQ(Return<uint16_t>(*command, 2), 2);
    EXPECT_EQ(Answer<uint16_t>(kGetNumberOfSamplingVariables), 1);

    // ActiveChannel (from 1) takes it with size 0, which leaves the channel inactive.
    command = RunCommand(kActiveChannel, uint8_t{4});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint16_t>(*command, 0), 0x606C);
    EXPECT_EQ(Return<uint8_t>(*command, 1), 1);
    // Channel 4 was taken over with size 0 and does not count; the 1 is still channel 3.
    EXPECT_EQ(Answer<uint16_t>(kGetNumberOfSamplingVariables), 1);

    // The adopted 2-byte channel takes its samples from block 2.
    for (uint16_t block = 0; block < 4; ++block)
    {
        // Two samples per block, with the block number in the second byte and 0xFFFF above it. In
        // block 2 the first sample is 01 02 FF FF, and its upper half must not turn up in the
        // result of a 2-byte channel.
        std::vector<uint8_t> chunk = LittleEndian(0xFFFF0000U | (block << 8) | 1, 4);
        const std::vector<uint8_t> second = LittleEndian(0xFFFF0000U | (block << 8) | 2, 4);
        chunk.insert(chunk.end(), second.begin(), second.end());
        WriteChunk(static_cast<uint16_t>(0x31E6 + block), chunk);
    }
    command = RunCommand(kReadDataBuffer, uint32_t{16});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
    std::vector<uint8_t> expected = {0x01, 0x02, 0x02, 0x02};
    // The buffer has the 16 bytes asked for, filled up with zeros behind the two samples.
    expected.resize(16);
    EXPECT_EQ(ReturnBytes(*command, 0), expected);
    // Counts the bytes that carry samples: two samples of 2 bytes.
    EXPECT_EQ(Return<uint32_t>(*command, 1), 4u);
}

// Channel n takes its samples from block n - 1, 4 raw bytes per sample, and keeps as many low
// bytes as its size says. The samples of one channel stand together in the result, followed by
// those of the next.
TEST_F(Kora4DataRecorder, TheBufferIsTakenApartByChannel)
{
    // Four chunks of 50 samples each, 4 bytes a sample: item i of block j is 0xAj00_(j << 12 | i).
    for (uint32_t block = 0; block < 4; ++block)
    {
        std::vector<uint8_t> chunk;
        for (uint32_t item = 0; item < 50; ++item)
        {
            // Item 3 of block 1 is 0xA1001003: the top byte shows whether the upper half was
            // taken, the lower half names block and item.
            const std::vector<uint8_t> bytes = LittleEndian(((0xA0 + block) << 24) | (block << 12) | item, 4);
            chunk.insert(chunk.end(), bytes.begin(), bytes.end());
        }
        WriteChunk(static_cast<uint16_t>(0x31E6 + block), chunk);
    }
    // Builds the expected bytes for a 2-byte channel: the low half of the first count items of a
    // block.
    const auto lowHalves = [](uint32_t block, uint32_t count)
    {
        std::vector<uint8_t> bytes;
        for (uint32_t item = 0; item < count; ++item)
        {
            const std::vector<uint8_t> half = LittleEndian((block << 12) | item, 2);
            bytes.insert(bytes.end(), half.begin(), half.end());
        }
        return bytes;
    };

    // One 2-byte channel, 800 raw bytes, 100 bytes asked: the low halves of block 0's first 50.
    RunCommand(kActivateChannel, uint8_t{1}, uint16_t{0x2200}, uint8_t{1}, uint8_t{2});
    auto command = RunCommand(kReadDataBuffer, uint32_t{100});
    ASSERT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
    EXPECT_EQ(ReturnBytes(*command, 0), lowHalves(0, 50));
    EXPECT_EQ(Return<uint32_t>(*command, 1), 100u);
    EXPECT_EQ(Return<uint16_t>(*command, 2), 0);
    // The same 500 that the maximum number of samples gives in the parameter test.
    EXPECT_EQ(Return<uint16_t>(*command, 3), 500);
    // Nothing was recorded here, the chunks were planted. The samples come back all the same, so
    // the amount taken follows from the data and the size asked, not from this number.
    EXPECT_EQ(Return<uint16_t>(*command, 4), 0);

    // A sample that would not fit whole stays out; the buffer comes back in the size asked.
    command = RunCommand(kReadDataBuffer, uint32_t{7});
    // 7 bytes have room for three samples of 2 bytes; the seventh byte stays 0.
    EXPECT_EQ(Return<uint32_t>(*command, 1), 6u);
    std::vector<uint8_t> expected = lowHalves(0, 3);
    expected.push_back(0);
    EXPECT_EQ(ReturnBytes(*command, 0), expected);

    // A 2-byte and a 4-byte channel share 120 bytes by their words: 40 and 80 bytes.
    RunCommand(kActivateChannel, uint8_t{2}, uint16_t{0x2200}, uint8_t{1}, uint8_t{4});
    command = RunCommand(kReadDataBuffer, uint32_t{120});
    ASSERT_EQ(command->GetStatus(), CommandStatus::Successful);
    // The channels have one and two words, three together, so 120 / 3 gives 40 bytes per word.
    // That is 20 samples for either channel, and the two stay in step.
    expected = lowHalves(0, 20);
    for (uint32_t item = 0; item < 20; ++item)
    {
        // The 4-byte channel keeps its samples whole, so the top byte 0xA1 must appear here.
        const std::vector<uint8_t> bytes = LittleEndian((0xA1U << 24) | (1U << 12) | item, 4);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(ReturnBytes(*command, 0), expected);
    EXPECT_EQ(Return<uint32_t>(*command, 1), 120u);

    // An 8-byte channel cannot be taken from 4-byte samples.
    RunCommand(kActivateChannel, uint8_t{3}, uint16_t{0x2100}, uint8_t{1}, uint8_t{8});
    // The channels 1 and 2 are still active and could be served, but one channel that does not fit
    // fails the whole read.
    command = RunCommand(kReadDataBuffer, uint32_t{120});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kBadDataSizeReceived);

    // Without an active channel the buffer cannot be read.
    RunCommand(kDeactivateAllChannels);
    command = RunCommand(kReadDataBuffer, uint32_t{120});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kDataRecorderNotConfigured);
    EXPECT_EQ(Return<uint32_t>(*command, 1), 0u);
    // The buffer still has the size asked for, filled with zeros; the length returned beside it
    // tells that none of it is data.
    EXPECT_EQ(ReturnBytes(*command, 0), std::vector<uint8_t>(120, 0));
}

TEST_F(Kora4DataRecorder, ABufferSizeBeyondWhatTheRecorderHoldsIsRefused)
{
    // The read at the limit needs an active channel; without one it would fail as not configured
    // and say nothing about the size.
    RunCommand(kActivateChannel, uint8_t{1}, uint16_t{0x2200}, uint8_t{1}, uint8_t{2});
    // The four data objects hold 8000 bytes: that size is read, one more byte is refused, and so
    // is a size that would ask for a 4 GiB buffer.
    for (const uint32_t size : {8000u, 8001u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(size);
        const auto command = RunCommand(kReadDataBuffer, size);
        if (size == 8000)
        {
            EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
            // The returned buffer has the full size asked for, whatever part of it carries
            // samples.
            EXPECT_EQ(command->GetReturnParameterLength(0), size);
            continue;
        }
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kBadParameter);
        // No buffer comes back at all, unlike the read without a channel, so the size must be
        // checked before memory is taken for it.
        EXPECT_EQ(command->GetReturnParameterLength(0), 0u);
        EXPECT_EQ(Return<uint32_t>(*command, 1), 0u);
    }
}

// The whole path: parameters and channels first, then start and trigger, then the wait for the
// end, and last the read. Reading before the recorder has stopped could return an incomplete
// recording.
TEST_F(Kora4DataRecorder, ARecordingComesBackChannelByChannel)
{
    // Limits the recording to 10 samples, so that it ends by itself and soon after the trigger.
    SetDeviceOwnValue(0x31E1, 2, 10);
    RunCommand(kSetRecorderParameter, uint16_t{1}, uint16_t{0});
    RunCommand(kActivateChannel, uint8_t{1}, uint16_t{0x6041}, uint8_t{0}, uint8_t{2});
    RunCommand(kActivateChannel, uint8_t{2}, uint16_t{0x2200}, uint8_t{1}, uint8_t{4});

    EXPECT_TRUE(Succeeds(kStartRecorder));
    EXPECT_TRUE(Succeeds(kForceTrigger));
    // An ASSERT, since the checks that follow rely on a finished recording.
    ASSERT_TRUE(WaitUntilStopped());
    EXPECT_EQ(Answer<int32_t>(kIsRecorderTriggered), 1);
    // Bit 1 says triggered, bit 0 running. The recorder has stopped, so bit 0 is clear.
    EXPECT_EQ(Answer<uint16_t>(kGetRecorderStatus), 0x0002);
    EXPECT_EQ(Answer<uint16_t>(kGetNbOfRecordedSamples), 10);

    // W = 3: the statusword gets 20 of the 60 bytes, the 4-byte variable 40.
    const auto command = RunCommand(kReadDataBuffer, uint32_t{60});
    ASSERT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
    std::vector<uint8_t> expected;
    // Read after the recording; the comparison rests on a statusword that did not change while the
    // samples were taken.
    const std::vector<uint8_t> statusword = LittleEndian(ReadDeviceValue<uint16_t>(0x6041, 0), 2);
    const std::vector<uint8_t> variable = LittleEndian(0x12345678, 4);
    for (int sample = 0; sample < 10; ++sample)
    {
        expected.insert(expected.end(), statusword.begin(), statusword.end());
    }
    // The second channel follows as a block of its own. The samples are not interleaved, although
    // the recorder took both variables at the same instants.
    for (int sample = 0; sample < 10; ++sample)
    {
        expected.insert(expected.end(), variable.begin(), variable.end());
    }
    EXPECT_EQ(ReturnBytes(*command, 0), expected);
    EXPECT_EQ(Return<uint32_t>(*command, 1), 60u);
    EXPECT_EQ(Return<uint16_t>(*command, 3), 10);
    EXPECT_EQ(Return<uint16_t>(*command, 4), 10);
}

// Clearing the trigger of a recorder that has already triggered must also take back the triggered
// state, which needs a stop and a new start. A recorder that has not triggered is left as it is.
TEST_F(Kora4DataRecorder, DisablingTheTriggerRestartsATriggeredRecorder)
{
    // Slow sampling, so that the recorder is still running when the trigger goes.
    RunCommand(kSetRecorderParameter, uint16_t{100}, uint16_t{0});
    RunCommand(kActivateChannel, uint8_t{1}, uint16_t{0x6041}, uint8_t{0}, uint8_t{2});
    RunCommand(kEnableTrigger, uint8_t{1});
    EXPECT_TRUE(Succeeds(kStartRecorder));
    EXPECT_EQ(Answer<int32_t>(kIsRecorderRunning), 1);
    // The enabled trigger has not fired by itself, so the state checked further down comes from
    // the forced one.
    EXPECT_EQ(Answer<int32_t>(kIsRecorderTriggered), 0);
    EXPECT_TRUE(Succeeds(kForceTrigger));
    // Running and triggered together, bits 0 and 1. This is the state in which disabling has to
    // restart.
    EXPECT_EQ(Answer<uint16_t>(kGetRecorderStatus), 0x0003);

    // The trigger objects cleared, then control 0, 1, 0: running again, not triggered.
    EXPECT_TRUE(Succeeds(kDisableAllTrigger));
    EXPECT_EQ(TriggerObjects(), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(Answer<uint16_t>(kGetRecorderConfiguration), 0);
    EXPECT_EQ(Answer<int32_t>(kIsRecorderRunning), 1);
    // The triggered flag is gone while the recorder still runs, which is the visible effect of the
    // restart.
    EXPECT_EQ(Answer<int32_t>(kIsRecorderTriggered), 0);

    // An untriggered recorder is not restarted.
    EXPECT_TRUE(Succeeds(kStopRecorder));
    EXPECT_EQ(Answer<int32_t>(kIsRecorderRunning), 0);
    EXPECT_TRUE(Succeeds(kDisableAllTrigger));
    // The recorder was stopped on purpose, and clearing the trigger once more must not start it.
    EXPECT_EQ(Answer<int32_t>(kIsRecorderRunning), 0);
}

// The commands run with their initial inputs on one gateway. Three of them need no device and
// succeed; those whose initial trigger type or channel is refused fail with code 0 before any
// access; the others get as far as the missing manager.
TEST(Kora4DataRecorderDispatch, EveryDataRecorderIdReachesItsHandler)
{
    // Without a DCS manager: device accesses fail with 0x10000001, what the gateway answers
    // from its own configuration succeeds, refused inputs fail without a code.
    struct SCase
    {
        uint32_t id;
        int status;
        uint32_t error;
    };
    const SCase cases[] = {
        {kSetRecorderParameter, CommandStatus::Failed, ErrorCode::kInternal},
        {kGetRecorderParameter, CommandStatus::Failed, ErrorCode::kInternal},
        {kEnableTrigger, CommandStatus::Failed, 0},
        {kDisableAllTrigger, CommandStatus::Failed, ErrorCode::kInternal},
        {kActivateChannel, CommandStatus::Failed, 0},
        {kDeactivateAllChannels, CommandStatus::Failed, ErrorCode::kInternal},
        {kActiveChannel, CommandStatus::Failed, 0},
        {kGetVariable, CommandStatus::Failed, ErrorCode::kInternal},
        {kGetMaxNumberOfSamples, CommandStatus::Failed, ErrorCode::kInternal},
        {kGetNbOfRecordedSamples, CommandStatus::Failed, ErrorCode::kInternal},
        {kSetNbOfPrecedingSamples, CommandStatus::Failed, ErrorCode::kInternal},
        {kGetNbOfPrecedingSamples, CommandStatus::Failed, ErrorCode::kInternal},
        {kGetNumberOfSamplingVariables, CommandStatus::Successful, 0},
        {kGetSamplingPeriod, CommandStatus::Failed, ErrorCode::kInternal},
        {kStartRecorder, CommandStatus::Failed, ErrorCode::kInternal},
        {kStopRecorder, CommandStatus::Failed, ErrorCode::kInternal},
        {kForceTrigger, CommandStatus::Failed, ErrorCode::kInternal},
        {kIsRecorderRunning, CommandStatus::Failed, ErrorCode::kInternal},
        {kIsRecorderTriggered, CommandStatus::Failed, ErrorCode::kInternal},
        {kGetRecorderStatus, CommandStatus::Failed, ErrorCode::kInternal},
        {kSetRecorderConfiguration, CommandStatus::Failed, 0},
        {kGetRecorderConfiguration, CommandStatus::Successful, 0},
        {kReadChannelVectorSize, CommandStatus::Failed, ErrorCode::kInternal},
        {kGetVectorStartOffset, CommandStatus::Successful, 0},
        {kReadDataBuffer, CommandStatus::Failed, ErrorCode::kInternal},
        // No Kora4 handler: left to the caller.
        {kReadChannelDataVector, CommandStatus::Idle, 0},
    };
    CGatewayDriveToKora4 gateway;
    for (const SCase& test : cases)
    {
        CCommand_KMX_DataRecorder command(test.id);
        ASSERT_EQ(command.GetCommandId(), test.id);
        // ProcessCommand returns nonzero exactly for the commands that end as Successful, so a
        // failed command and one without a handler both give 0.
        EXPECT_EQ(gateway.ProcessCommand(&command, nullptr, 0, 0) != 0, test.status == CommandStatus::Successful)
            << std::hex << test.id;
        // Separates the two cases that share the return value 0: Failed was handled, Idle was not.
        EXPECT_EQ(command.GetStatus(), test.status) << std::hex << test.id;
        uint32_t code = 0;
        command.GetErrorCode(&code);
        EXPECT_EQ(code, test.error) << std::hex << test.id;
    }
}
}
