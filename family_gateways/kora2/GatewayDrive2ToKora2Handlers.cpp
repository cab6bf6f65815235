// The handlers of the Kora2 Drive 2 table: the recorder's triggers, channels and data buffer,
// position compare and the interpolated-position buffer.
#include "family_gateways/kora2/GatewayDrive2ToKora2.h"

#include "core/gateway/RecorderChannelObjects.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

#include <array>
#include <new>
#include <vector>

namespace
{
using H = CTorvDriveHandlers;

// ActivateChannel writes the channel number to sub 0 of this object, and DeactivateAllChannels
// writes 0 there.
constexpr uint16_t kSamplingVariables = 0x2014;
// Sub-indices 1 to 4 of this object and the next stand for the four channels: one holds the index
// of the recorded object, the other its sub-index.
constexpr uint16_t kChannelIndex = 0x2015;
constexpr uint16_t kChannelSubIndex = 0x2016;

constexpr uint16_t kPositionCompare = 0x207A;
constexpr uint8_t kCompareConfiguration = 1;
constexpr uint16_t kDigitalOutputRegisters = 0x2078;
constexpr uint16_t kDigitalOutputFunction = 0x2079;
constexpr uint8_t kOutputMask = 2;
constexpr uint8_t kOutputPolarity = 3;
constexpr uint16_t kPositionCompareFunction = 1;
// Function number 1 gives the mask 0x0002. The same bit selects the function in both the polarity
// and the mask sub-index of the output registers.
constexpr uint16_t kPositionCompareBit = 1U << kPositionCompareFunction;
constexpr uint64_t kHighestCompareMode = 3;

constexpr uint16_t kIpmBufferInput = 0x20C1;
constexpr uint16_t kIpmStatus = 0x20C4;
// Four bytes of position, three of velocity and one for the third input.
constexpr uint32_t kIpmRecordLength = 8;
// The status bits of trajectoryRunning, then the warnings and errors in the order of the returns.
constexpr std::array<uint8_t, 9> kIpmStatusBits = {15, 0, 1, 2, 3, 8, 9, 10, 11};
}

// Channels are numbered from 1 on the device and from 0 in the local channel list. The list is
// changed only after the device has accepted all three writes, so a refused write never leaves the
// list claiming a new object.
int CGatewayDrive2ToKora2::ActivateChannel(CCommandRoot& command, const SKora2Call& call)
{
    CRecorderChannelObjects* channels = GetRecorderChannelObjects();
    // Without a channel list the handler answers 0 before any device access and without calling
    // Finish, so it sets no result on the command.
    if (channels == nullptr)
    {
        return 0;
    }
    const auto channel = static_cast<uint8_t>(H::Input(command, 0));
    const auto index = static_cast<uint16_t>(H::Input(command, 1));
    const auto subIndex = static_cast<uint8_t>(H::Input(command, 2));
    const auto size = static_cast<uint8_t>(H::Input(command, 3));
    CErrorInfo errorInfo;
    // The chain stops at the first failure. For channel 3 it writes sub 3 of 0x2015 and of 0x2016,
    // then the value 3 to sub 0 of 0x2014, and last fills list entry 2.
    const int ok = WriteObjectUInt16(call.route, call.nodeId, kChannelIndex, channel, index, &errorInfo) &&
                   WriteObjectUInt16(call.route, call.nodeId, kChannelSubIndex, channel, subIndex, &errorInfo) &&
                   WriteObjectUInt16(call.route, call.nodeId, kSamplingVariables, 0, channel, &errorInfo) &&
                   channels->SetChannel(static_cast<uint16_t>(channel - 1), index, subIndex, size);
    return Finish(command, ok, errorInfo);
}

int CGatewayDrive2ToKora2::DeactivateAllChannels(CCommandRoot& command, const SKora2Call& call)
{
    CRecorderChannelObjects* channels = GetRecorderChannelObjects();
    if (channels == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // Sub 0 is cleared before the channel entries, the reverse of ActivateChannel, which fills the
    // entries first and writes sub 0 after them.
    int ok = WriteObjectUInt16(call.route, call.nodeId, kSamplingVariables, 0, 0, &errorInfo);
    for (uint8_t channel = 1; ok && channel <= kRecorderChannels; ++channel)
    {
        ok = WriteObjectUInt16(call.route, call.nodeId, kChannelIndex, channel, 0, &errorInfo) &&
             WriteObjectUInt16(call.route, call.nodeId, kChannelSubIndex, channel, 0, &errorInfo);
        if (ok)
        {
            // A list entry is cleared only once both objects of its channel are. If channel 3
            // fails, entries 0 and 1 are empty while 2 and 3 keep their content.
            channels->SetChannel(static_cast<uint16_t>(channel - 1), 0, 0, 0);
        }
    }
    return Finish(command, ok, errorInfo);
}

// Reads back which object the device holds for a one-based channel and brings the local list into
// line with it, since the device may have been set up by someone other than ActivateChannel.
int CGatewayDrive2ToKora2::ActiveChannel(CCommandRoot& command, const SKora2Call& call)
{
    CRecorderChannelObjects* channels = GetRecorderChannelObjects();
    if (channels == nullptr)
    {
        return 0;
    }
    const auto channel = static_cast<uint8_t>(H::Input(command, 0));
    CErrorInfo errorInfo;
    uint64_t index = 0;
    uint64_t subIndex = 0;
    int ok = ReadValue(call.route, call.nodeId, kChannelIndex, channel, 2, &index, &errorInfo) &&
             ReadValue(call.route, call.nodeId, kChannelSubIndex, channel, 2, &subIndex, &errorInfo);
    // The sub-index arrives as a 16-bit value, but only its low byte counts. Masking here makes
    // the list comparison and the returned value agree.
    subIndex &= 0xFF;
    const auto list = static_cast<uint16_t>(channel - 1);
    // The list learns which object the device records on the channel, inactive until activated.
    if (ok && !channels->IsChannelObject(list, static_cast<uint16_t>(index), static_cast<uint8_t>(subIndex)))
    {
        // Reached only when the list does not already name this object, so an entry that
        // ActivateChannel stored with its size is not overwritten with size 0.
        ok = channels->SetChannel(list, static_cast<uint16_t>(index), static_cast<uint8_t>(subIndex), 0);
    }
    return Finish(command, ok, errorInfo, {index, subIndex, 0});
}

int CGatewayDrive2ToKora2::GetVariable(CCommandRoot& command, const SKora2Call& call)
{
    // The input counts from 0 and the device from 1, so input 0 reads sub 1. Unlike ActiveChannel,
    // this handler neither needs nor changes the channel list.
    const auto subIndex = static_cast<uint8_t>(H::Input(command, 0) + 1);
    CErrorInfo errorInfo;
    uint64_t index = 0;
    uint64_t objectSubIndex = 0;
    const int ok = ReadValue(call.route, call.nodeId, kChannelIndex, subIndex, 2, &index, &errorInfo) &&
                   ReadValue(call.route, call.nodeId, kChannelSubIndex, subIndex, 2, &objectSubIndex, &errorInfo);
    return Finish(command, ok, errorInfo, {index, objectSubIndex, 0});
}

// Inputs 0 to 2 are packed into one configuration word, while inputs 3 to 5 go unchanged in
// meaning to the sub-indices of the same numbers.
int CGatewayDrive2ToKora2::SetPositionCompareParameter(CCommandRoot& command, const SKora2Call& call)
{
    const uint64_t operationalMode = H::Input(command, 0);
    const uint64_t intervalMode = H::Input(command, 1);
    const uint64_t directionDependency = H::Input(command, 2);
    CErrorInfo errorInfo;
    // Each mode has two bits; a larger one would set another mode than the one asked.
    if (operationalMode > kHighestCompareMode || intervalMode > kHighestCompareMode ||
        directionDependency > kHighestCompareMode)
    {
        // The range check comes before the first write, so a rejected command leaves the device as
        // it was.
        SetGatewayError(kKora2ValueRangeError, &errorInfo);
        return Finish(command, 0, errorInfo);
    }
    // Bit 0 stays 0 and the modes follow in pairs of bits. Operational mode 1, interval mode 2 and
    // direction 3 give 0x02 | 0x10 | 0x60 = 0x72.
    const auto configuration =
        static_cast<uint16_t>((directionDependency << 5) | (intervalMode << 3) | (operationalMode << 1));
    int ok = WriteObjectUInt16(call.route, call.nodeId, kPositionCompare, kCompareConfiguration, configuration,
                               &errorInfo);
    // The loop variable is both the sub-index and the input number: input 3 goes to sub 3, input 5
    // to sub 5, each cut to 16 bits.
    for (uint8_t subIndex = 3; ok && subIndex <= 5; ++subIndex)
    {
        ok = WriteObjectUInt16(call.route, call.nodeId, kPositionCompare, subIndex,
                               static_cast<uint16_t>(H::Input(command, subIndex)), &errorInfo);
    }
    return Finish(command, ok, errorInfo);
}

int CGatewayDrive2ToKora2::GetPositionCompareParameter(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    std::array<uint64_t, 4> values{};
    // The configuration word must stay first, because the returns below take values[0] apart and
    // pass on the other three whole.
    constexpr std::array<uint8_t, 4> kSubIndices = {kCompareConfiguration, 3, 4, 5};
    int ok = 1;
    for (size_t position = 0; ok && position < values.size(); ++position)
    {
        ok = ReadValue(call.route, call.nodeId, kPositionCompare, kSubIndices[position], 2, &values[position],
                       &errorInfo);
    }
    // Undoes the packing of SetPositionCompareParameter: 0x72 gives the modes 1, 2 and 3. Values
    // after a failed read keep their initial 0.
    const uint64_t configuration = values[0];
    return Finish(command, ok, errorInfo,
                  {(configuration >> 1) & 3, (configuration >> 3) & 3, (configuration >> 5) & 3, values[1], values[2],
                   values[3]});
}

int CGatewayDrive2ToKora2::ActivatePositionCompare(CCommandRoot& command, const SKora2Call& call)
{
    const auto output = static_cast<uint8_t>(H::Input(command, 0));
    const bool polarity = H::Input(command, 1) != 0;
    CErrorInfo errorInfo;
    // The mask bit is set last, after the function is assigned and the polarity chosen, so a
    // failure in either earlier step means this call does not set it.
    const int ok = WriteObjectUInt16(call.route, call.nodeId, kDigitalOutputFunction, output,
                                     kPositionCompareFunction, &errorInfo) &&
                   ModifyBitsUInt16(call.route, call.nodeId, kDigitalOutputRegisters, kOutputPolarity,
                                    kPositionCompareBit, polarity, &errorInfo) &&
                   ModifyBitsUInt16(call.route, call.nodeId, kDigitalOutputRegisters, kOutputMask,
                                    kPositionCompareBit, true, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CGatewayDrive2ToKora2::DeactivatePositionCompare(CCommandRoot& command, const SKora2Call& call)
{
    // Only the function object, the mask sub-index and the bit are handed over; the polarity
    // sub-index that activation writes is not among them.
    return DeactivateFunction(command, call, kDigitalOutputFunction, kDigitalOutputRegisters, kOutputMask,
                              kPositionCompareBit);
}

// Packs one point into an 8-byte record, low byte first, and sends it in a single write so that
// position, velocity and the third input arrive together.
int CGatewayDrive2ToKora2::AddPvtValueToIpmBuffer(CCommandRoot& command, const SKora2Call& call)
{
    const auto position = static_cast<uint32_t>(H::Input(command, 0));
    const auto velocity = static_cast<uint32_t>(H::Input(command, 1));
    std::array<uint8_t, kIpmRecordLength> record{};
    for (size_t byte = 0; byte < 4; ++byte)
    {
        // Position 0x12345678 becomes the bytes 78 56 34 12. A negative position keeps its two's
        // complement pattern through the unsigned cast.
        record[byte] = static_cast<uint8_t>(position >> (8 * byte));
    }
    for (size_t byte = 0; byte < 3; ++byte)
    {
        // Only the low three bytes are kept: -2 becomes FE FF FF. The sign survives for velocities
        // from -8388608 to 8388607.
        record[4 + byte] = static_cast<uint8_t>(velocity >> (8 * byte));
    }
    record[7] = static_cast<uint8_t>(H::Input(command, 2));
    CErrorInfo errorInfo;
    uint32_t written = 0;
    int ok = WriteObject(call.route, call.nodeId, kIpmBufferInput, 0, record.data(), kIpmRecordLength, &written,
                         &errorInfo);
    // A write can be reported as successful and still cover fewer bytes than the record, so the
    // length is checked separately and a mismatch fails the command.
    if (ok && written != kIpmRecordLength)
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
        ok = 0;
    }
    return Finish(command, ok, errorInfo);
}

int CGatewayDrive2ToKora2::GetIpmStatus(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    uint64_t status = 0;
    const int ok = ReadValue(call.route, call.nodeId, kIpmStatus, 1, 2, &status, &errorInfo);
    // The result is set once, before the returns, and the nine flags are then set in a loop
    // instead of being passed to Finish.
    command.SetResult(ok, &errorInfo);
    for (size_t position = 0; position < kIpmStatusBits.size(); ++position)
    {
        // The position in the table is the return number and its value the status bit. Status
        // 0x8001 sets returns 0 (bit 15) and 1 (bit 0) to 1 and the rest to 0.
        H::SetReturn(command, static_cast<int>(position), (status >> kIpmStatusBits[position]) & 1U);
    }
    return ok;
}
