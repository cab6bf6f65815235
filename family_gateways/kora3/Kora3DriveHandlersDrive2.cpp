// The handlers of the Kora3 Drive 2 table that need more than one fixed list of objects: the data
// recorder's triggers, channels and buffer, position compare and the interpolated position buffer.
#include "family_gateways/kora3/Kora3DriveHandlers.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"

#include <array>
#include <new>
#include <vector>

namespace
{
using G = CGatewayKMXtoKora3;

constexpr uint16_t kRecorderControl = 0x2010;
constexpr uint16_t kRecorderTriggers = 0x2011;
constexpr uint16_t kRecorderChannelCount = 0x2014;
constexpr uint16_t kRecorderChannelIndex = 0x2015;
constexpr uint16_t kRecorderChannelSubIndex = 0x2016;
constexpr uint16_t kRecorderVectorSize = 0x2018;
constexpr uint16_t kRecorderSamples = 0x2019;
constexpr uint16_t kRecorderStartOffset = 0x201A;
constexpr uint16_t kRecorderBuffer = 0x201B;
// Both the number of channels that DeactivateAllChannels clears and a factor of the buffer limit
// below.
constexpr uint8_t kRecorderChannels = 4;
// The most the data buffer can hold: its sample count is 16 bits, and a sample holds at most the
// four channels of at most 8 bytes each.
constexpr uint32_t kRecorderCapacity = 0xFFFF * kRecorderChannels * 8;
// Covers the four trigger bits 0 to 3 that EnableTrigger can set; the other bits of the word are
// left to the drive.
constexpr uint32_t kTriggerMask = 0x000F;
constexpr uint32_t kRecorderArmedBit = 1;

constexpr uint16_t kDigitalOutputs = 0x2078;
constexpr uint8_t kOutputMask = 2;
constexpr uint8_t kOutputPolarity = 3;
constexpr uint16_t kOutputFunction = 0x2079;
// The bit number in both the mask and the polarity word. It equals the function value 1 that
// ActivatePositionCompare writes to the pin.
constexpr uint32_t kCompareOutputBit = 1;
constexpr uint16_t kPositionCompare = 0x207A;
constexpr uint8_t kCompareConfiguration = 1;

constexpr uint16_t kIpmRecord = 0x20C1;
constexpr uint32_t kIpmRecordSize = 8;
constexpr uint16_t kIpmStatus = 0x20C4;
// The return parameters of GetIpmStatus by the status bit each shows.
constexpr std::array<int, 9> kIpmStatusBits = {15, 0, 1, 2, 3, 8, 9, 10, 11};
}

// Adds one trigger to those already set: the word is read first and the new bit is OR-ed in. With
// 0x0001 in the drive, type 4 writes 0x0005. Triggers are taken away only by DisableAllTrigger,
// which clears all four at once.
int CKora3DriveHandlers::EnableTrigger(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint32_t triggers = 0;
    const uint64_t type = Input(command, 0);
    int ok = gateway.ReadValue(route, kRecorderTriggers, 0, 2, &triggers, &errorInfo);
    // Without the old word there is nothing to merge into, so a failed read skips the write rather
    // than overwrite the other bits.
    if (ok)
    {
        // Types 1, 2, 4 and 8 are bits 0 to 3; any other type writes the word back unchanged.
        if (type == 1 || type == 2 || type == 4 || type == 8)
        {
            triggers |= static_cast<uint32_t>(type);
        }
        ok = gateway.WriteValue(route, kRecorderTriggers, 0, 2, triggers, &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CKora3DriveHandlers::DisableAllTrigger(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint32_t triggers = 0;
    // The read value is masked and written back, so 0x0013 becomes 0x0010 and bits 4 and up
    // survive. Only then is the armed bit of the control word cleared; if the trigger write fails,
    // that bit stays as it was.
    int ok = gateway.ReadValue(route, kRecorderTriggers, 0, 2, &triggers, &errorInfo) &&
             gateway.WriteValue(route, kRecorderTriggers, 0, 2, triggers & ~kTriggerMask, &errorInfo) &&
             UpdateBit(gateway, route, kRecorderControl, 0, kRecorderArmedBit, false, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

// The channel number serves as the subindex of both mapping objects and is then written as the
// channel count. Activating channel 2 therefore sets the count to 2, and activating channel 1
// afterwards would lower it to 1, so channels have to be activated in ascending order.
int CKora3DriveHandlers::ActivateChannel(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const auto channel = static_cast<uint8_t>(Input(command, 0));
    // The object's index and subindex are in place before the count includes the channel; a
    // failure in either leaves the old count standing.
    const int ok =
        gateway.WriteValue(route, kRecorderChannelIndex, channel, 2, static_cast<uint32_t>(Input(command, 1)),
                           &errorInfo) &&
        gateway.WriteValue(route, kRecorderChannelSubIndex, channel, 2, static_cast<uint32_t>(Input(command, 2)),
                           &errorInfo) &&
        gateway.WriteValue(route, kRecorderChannelCount, 0, 2, channel, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CKora3DriveHandlers::DeactivateAllChannels(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // The count goes to 0 before the mappings are cleared, so no channel is counted while its
    // entry is being emptied. If a later write fails, the count is already 0 and only some mapping
    // entries keep their old contents.
    int ok = gateway.WriteValue(route, kRecorderChannelCount, 0, 2, 0, &errorInfo);
    // Channels are subindexes counted from 1, so the loop runs over 1 to 4.
    for (uint8_t channel = 1; ok && channel <= kRecorderChannels; ++channel)
    {
        ok = gateway.WriteValue(route, kRecorderChannelIndex, channel, 2, 0, &errorInfo) &&
             gateway.WriteValue(route, kRecorderChannelSubIndex, channel, 2, 0, &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}

// Returns the recorded bytes as one raw block, together with the start offset, vector size and
// sample count needed to interpret it. The caller's size sets the length of the block, while
// return parameter 1 tells how many bytes of it were really read.
int CKora3DriveHandlers::ReadDataBuffer(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const auto size = static_cast<uint32_t>(Input(command, 0));
    std::vector<uint8_t> buffer;
    uint32_t bytesRead = 0;
    uint32_t startOffset = 0;
    uint32_t maxSamples = 0;
    uint32_t samples = 0;
    int ok = 0;
    // The result never holds more than the recorder does: a larger size would only ask for a
    // buffer of zeros (up to 4 GiB), so it is refused before anything is allocated or read.
    if (size > kRecorderCapacity)
    {
        gateway.SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    else
    {
        try
        {
            // Zero-filled, so that bytes the drive does not deliver come back as 0 and not as
            // stray memory.
            buffer.assign(size, 0);
            ok = gateway.ReadObject(route, kRecorderBuffer, 0, buffer.data(), size, &bytesRead, &errorInfo) &&
                 gateway.ReadValue(route, kRecorderStartOffset, 0, 2, &startOffset, &errorInfo) &&
                 gateway.ReadValue(route, kRecorderVectorSize, 0, 2, &maxSamples, &errorInfo) &&
                 gateway.ReadValue(route, kRecorderSamples, 0, 2, &samples, &errorInfo);
        }
        catch (const std::bad_alloc&)
        {
            gateway.SetGatewayError(ErrorCode::kInternal, &errorInfo);
        }
    }
    command.SetResult(ok, &errorInfo);
    // Has the full requested size after a short or failed read as well. After a refused size or a
    // failed allocation the buffer is still empty and zero bytes are returned.
    command.SetReturnParameterData(0, buffer.data(), static_cast<uint32_t>(buffer.size()));
    SetReturn(command, 1, bytesRead);
    SetReturn(command, 2, startOffset);
    SetReturn(command, 3, maxSamples);
    SetReturn(command, 4, samples);
    return ok;
}

// Packs three 2-bit fields into the configuration word and writes the next three inputs to
// subindexes 3 to 5. Inputs 1, 2 and 3 give (3 << 5) | (2 << 3) | (1 << 1) = 0x72.
int CKora3DriveHandlers::SetPositionCompareParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // Each field keeps 2 bits; the enable bit 0 is cleared.
    const auto configuration = static_cast<uint32_t>(((Input(command, 2) & 3) << 5) | ((Input(command, 1) & 3) << 3) |
                                                     ((Input(command, 0) & 3) << 1));
    int ok = gateway.WriteValue(route, kPositionCompare, kCompareConfiguration, 2, configuration, &errorInfo);
    // Inputs 3, 4 and 5 go to subindexes 3, 4 and 5. The loop condition tests ok, so the first
    // failed write ends it and keeps its error.
    for (uint8_t field = 0; ok && field < 3; ++field)
    {
        ok = gateway.WriteValue(route, kPositionCompare, static_cast<uint8_t>(3 + field), 2,
                                static_cast<uint32_t>(Input(command, 3 + field)), &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CKora3DriveHandlers::GetPositionCompareParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // Element 0 is the configuration word and elements 1 to 3 are subindexes 3 to 5. All start at
    // 0, which is what an element returns when its read was never reached.
    std::array<uint32_t, 4> values{};
    int ok = gateway.ReadValue(route, kPositionCompare, kCompareConfiguration, 2, &values[0], &errorInfo);
    for (uint8_t field = 1; ok && field < values.size(); ++field)
    {
        ok = gateway.ReadValue(route, kPositionCompare, static_cast<uint8_t>(2 + field), 2, &values[field],
                               &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    // Undoes the packing of SetPositionCompareParameter: 0x72 gives 1, 2 and 3. The enable bit 0
    // is shifted out and not reported.
    SetReturn(command, 0, (values[0] >> 1) & 3);
    SetReturn(command, 1, (values[0] >> 3) & 3);
    SetReturn(command, 2, (values[0] >> 5) & 3);
    for (int field = 1; field < 4; ++field)
    {
        SetReturn(command, 2 + field, values[static_cast<size_t>(field)]);
    }
    return ok;
}

// Assigns function 1 to the chosen output, then sets the polarity, and sets the mask bit last. An
// earlier failure thus leaves the mask bit untouched, though the pin may already carry the
// function.
int CKora3DriveHandlers::ActivatePositionCompare(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok =
        gateway.WriteValue(route, kOutputFunction, static_cast<uint8_t>(Input(command, 0) & 0xFF), 2, 1,
                           &errorInfo) &&
        UpdateBit(gateway, route, kDigitalOutputs, kOutputPolarity, kCompareOutputBit, Input(command, 1) != 0,
                  &errorInfo) &&
        UpdateBit(gateway, route, kDigitalOutputs, kOutputMask, kCompareOutputBit, true, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

// Takes the function off the output first and clears the mask bit only when that has succeeded.
// The polarity bit is left as it is.
int CKora3DriveHandlers::DeactivatePositionCompare(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok =
        ReleaseFunction(gateway, route, kOutputFunction, static_cast<uint8_t>(Input(command, 0) & 0xFF),
                        &errorInfo) &&
        UpdateBit(gateway, route, kDigitalOutputs, kOutputMask, kCompareOutputBit, false, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

// Builds one 8-byte record, least significant byte first: 4 bytes of position, 3 of velocity and 1
// from the third input. Position 0x12345678 is stored as 78 56 34 12.
int CKora3DriveHandlers::AddPvtValueToIpmBuffer(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const auto position = static_cast<uint32_t>(Input(command, 0));
    // Only the low 24 bits reach the record. A negative value in two's complement keeps its sign
    // there as long as it fits 24 bits: -2 is stored as FE FF FF.
    const auto velocity = static_cast<uint32_t>(Input(command, 1));
    const std::array<uint8_t, kIpmRecordSize> record = {
        static_cast<uint8_t>(position),       static_cast<uint8_t>(position >> 8),
        static_cast<uint8_t>(position >> 16), static_cast<uint8_t>(position >> 24),
        static_cast<uint8_t>(velocity),       static_cast<uint8_t>(velocity >> 8),
        static_cast<uint8_t>(velocity >> 16), static_cast<uint8_t>(Input(command, 2))};
    uint32_t written = 0;
    int ok = gateway.WriteObjectAnySize(route, kIpmRecord, 0, record.data(), kIpmRecordSize, &written, &errorInfo);
    // The record only makes sense as a whole, so a write that succeeds with fewer than 8 bytes is
    // turned into an error.
    if (ok && written != kIpmRecordSize)
    {
        gateway.SetGatewayError(ErrorCode::kBadDataSizeReceived, &errorInfo);
        ok = 0;
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CKora3DriveHandlers::GetIpmStatus(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint32_t status = 0;
    const int ok = gateway.ReadValue(route, kIpmStatus, 1, 2, &status, &errorInfo);
    command.SetResult(ok, &errorInfo);
    // The order of the table, not of the bits, decides the return parameter: status 0x8001 sets
    // parameter 0 (bit 15) and parameter 1 (bit 0) and leaves the other seven at 0. After a failed
    // read the parameters are filled all the same.
    for (size_t position = 0; position < kIpmStatusBits.size(); ++position)
    {
        SetReturn(command, static_cast<int>(position), (status >> kIpmStatusBits[position]) & 1U);
    }
    return ok;
}
