/*
 * Translates a set of drive commands into object reads and writes through the gateway. An id is
 * looked up in a table joined at compile time from the rows below and a shared block, and the row
 * found runs its handler or its object list while the gateway lock is held. The handlers keep
 * nothing between calls: settings live in the device's objects, inputs and returns in the command.
 * A failed transfer stops those after it, and the result is recorded before return parameters are
 * set.
 */
#include "family_gateways/torv/TorvDrive2Handlers.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/DriveTableBlocks.h"

#include <iterator>

namespace
{
using G = CGatewayKMXtoTorvFamily;
using H = CTorvDriveHandlers;
using Row = H::SRow;
using T = H::Table;
using B = TDriveTableBlocks<Row>;

constexpr uint16_t kPositionCompare = 0x207A;
constexpr uint8_t kCompareConfiguration = 1;
constexpr uint16_t kCompareEnabled = 0x0001;
constexpr uint16_t kDigitalOutputFunction = 0x3151;
constexpr uint16_t kDigitalOutputs = 0x2078;
constexpr uint8_t kOutputMaskWord = 2;
constexpr uint8_t kOutputPolarityWord = 3;
constexpr uint16_t kCompareFunction = 1;
// The bit of function code 1 in the output words, whatever the output number.
constexpr uint16_t kCompareBit = 1U << kCompareFunction;
constexpr uint16_t kIpmRecord = 0x20C1;
constexpr uint32_t kIpmRecordSize = 8;
constexpr uint16_t kIpmStatus = 0x20C4;

using namespace KmxCommandId;

// The ids of this table beside the shared Drive 2 block; the table joins them in ascending id
// order.
constexpr Row kOwnRows[] = {
    {InputsOutputs::kSetPositionCompareParameter, &CTorvDrive2Handlers::SetPositionCompareParameter},
    {InputsOutputs::kGetPositionCompareParameter, &CTorvDrive2Handlers::GetPositionCompareParameter},
    {InputsOutputs::kActivatePositionCompare, &CTorvDrive2Handlers::ActivatePositionCompare},
    {InputsOutputs::kDeactivatePositionCompare, &CTorvDrive2Handlers::DeactivatePositionCompare},
    {InputsOutputs::kEnablePositionCompare, &CTorvDrive2Handlers::EnablePositionCompare},
    {InputsOutputs::kDisablePositionCompare, &CTorvDrive2Handlers::DisablePositionCompare},
    {OperationMode::kAddPvtValueToIpmBuffer, &CTorvDrive2Handlers::AddPvtValueToIpmBuffer},
    {OperationMode::kGetIpmStatus, &CTorvDrive2Handlers::GetIpmStatus},
};
constexpr auto kRows = T::Join(kOwnRows, B::kDrive2);
static_assert(T::IsStrictlyAscending(kRows), "the table must be in ascending id order without repeats");
// Eight rows come from above and eleven from the shared block; a row added to either needs this
// number changed as well.
static_assert(std::size(kRows) == 19, "the Drive 2 table serves 19 ids");

// Works on bit 0 alone through the mask 0x0001, so the mode fields that
// SetPositionCompareParameter packs into bits 1 to 6 are not part of the change.
int SetCompareEnabled(G& gateway, CCommandRoot& command, const SDcsRoute& route, bool enabled)
{
    CErrorInfo errorInfo;
    const int ok =
        gateway.ModifyBitsUInt16(route, kPositionCompare, kCompareConfiguration, kCompareEnabled, enabled, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}
}

std::span<const CTorvDriveHandlers::SRow> CTorvDrive2Handlers::Rows()
{
    return kRows;
}

const CTorvDriveHandlers::SRow* CTorvDrive2Handlers::FindRow(uint32_t commandId)
{
    return T::FindRow(kRows, commandId);
}

int CTorvDrive2Handlers::Dispatch(G& gateway, CCommandRoot* command, const SDcsRoute& route)
{
    return DispatchRow(gateway, command, route, &FindRow);
}

int CTorvDrive2Handlers::DispatchRow(G& gateway, CCommandRoot* command, const SDcsRoute& route,
                                     const Row* (*findRow)(uint32_t commandId))
{
    if (command == nullptr || !gateway.Lock(command))
    {
        return 0;
    }
    int result = 0;
    // An id without a row keeps result at 0 but still goes on to Unlock; returning early here
    // would leave the gateway locked.
    if (const Row* row = findRow(command->GetCommandId()))
    {
        result = H::Run(*row, gateway, *command, route);
    }
    gateway.Unlock(command);
    return result;
}

// Inputs 0 to 2 are cut to two bits and packed side by side: 1, 2 and 1 give 2 | 16 | 32 = 0x32.
// Without the cut, a 4 in input 0 would spill into the field of input 1.
int CTorvDrive2Handlers::SetPositionCompareParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // Bit 0 stays clear: setting the parameters leaves position compare disabled.
    const auto configuration = static_cast<uint16_t>((H::Input(command, 0) & 3) << 1 |
                                                     (H::Input(command, 1) & 3) << 3 |
                                                     (H::Input(command, 2) & 3) << 5);
    // Written first, so that compare is already off while its other parameters change, and stays
    // off if one of those writes fails.
    int ok = gateway.WriteObjectUInt16(route, kPositionCompare, kCompareConfiguration, configuration, &errorInfo);
    // The subindex is also the input's number: inputs 3, 4 and 5 go to subindices 3, 4 and 5 as
    // 16-bit values.
    for (uint8_t subIndex = 3; ok && subIndex <= 5; ++subIndex)
    {
        ok = gateway.WriteObjectUInt16(route, kPositionCompare, subIndex,
                                       static_cast<uint16_t>(H::Input(command, subIndex)), &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDrive2Handlers::GetPositionCompareParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint64_t values[6] = {};
    uint64_t configuration = 0;
    int ok = gateway.ReadValue(route, kPositionCompare, kCompareConfiguration, 2, &configuration, &errorInfo);
    for (uint8_t subIndex = 3; ok && subIndex <= 5; ++subIndex)
    {
        ok = gateway.ReadValue(route, kPositionCompare, subIndex, 2, &values[subIndex], &errorInfo);
    }
    // Reverses the packing of SetPositionCompareParameter: 0x32 gives 1, 2 and 1. The enable bit
    // is shifted out and not returned.
    values[0] = (configuration >> 1) & 3;
    values[1] = (configuration >> 3) & 3;
    values[2] = (configuration >> 5) & 3;
    command.SetResult(ok, &errorInfo);
    for (int index = 0; index < 6; ++index)
    {
        H::SetReturn(command, index, values[index]);
    }
    return ok;
}

int CTorvDrive2Handlers::ActivatePositionCompare(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // The mask bit comes last, once the output has the function code and the polarity bit is
    // written, so a failure before it leaves the mask word untouched.
    const int ok =
        gateway.WriteObjectUInt16(route, kDigitalOutputFunction, static_cast<uint8_t>(H::Input(command, 0)),
                                  kCompareFunction, &errorInfo) &&
        gateway.ModifyBitsUInt16(route, kDigitalOutputs, kOutputPolarityWord, kCompareBit, H::Input(command, 1) != 0,
                                 &errorInfo) &&
        gateway.ModifyBitsUInt16(route, kDigitalOutputs, kOutputMaskWord, kCompareBit, true, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDrive2Handlers::DeactivatePositionCompare(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // The mask bit is cleared only after the output has taken a code from ReleaseChannel; if it
    // takes none, the mask word stays as it was.
    const int ok = H::ReleaseChannel(gateway, route, kDigitalOutputFunction,
                                     static_cast<uint8_t>(H::Input(command, 0)), &errorInfo) &&
                   gateway.ModifyBitsUInt16(route, kDigitalOutputs, kOutputMaskWord, kCompareBit, false, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDrive2Handlers::EnablePositionCompare(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return SetCompareEnabled(gateway, command, route, true);
}

int CTorvDrive2Handlers::DisablePositionCompare(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return SetCompareEnabled(gateway, command, route, false);
}

int CTorvDrive2Handlers::AddPvtValueToIpmBuffer(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    const auto position = static_cast<uint32_t>(H::Input(command, 0));
    const auto velocity = static_cast<uint32_t>(H::Input(command, 1));
    // Shifting out single bytes, low byte first, makes the record independent of the host's byte
    // order. The top byte of velocity has no place in it: position 1000, velocity 0xFFFFFFFE and
    // time 10 give E8 03 00 00 FE FF FF 0A.
    const uint8_t record[kIpmRecordSize] = {
        static_cast<uint8_t>(position),       static_cast<uint8_t>(position >> 8),
        static_cast<uint8_t>(position >> 16), static_cast<uint8_t>(position >> 24),
        static_cast<uint8_t>(velocity),       static_cast<uint8_t>(velocity >> 8),
        static_cast<uint8_t>(velocity >> 16), static_cast<uint8_t>(H::Input(command, 2)),
    };
    CErrorInfo errorInfo;
    uint32_t written = 0;
    int ok = gateway.WriteObject(route, kIpmRecord, 0, record, kIpmRecordSize, &written, &errorInfo);
    // Success alone is not enough: a byte count other than 8 turns the answer into a failure with
    // its own error code.
    if (ok && written != kIpmRecordSize)
    {
        gateway.SetGatewayError(ErrorCode::kBadDataSizeReceived, &errorInfo);
        ok = 0;
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDrive2Handlers::GetIpmStatus(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // trajectoryRunning, then the warnings (underflow, overflow, velocity, acceleration) and the
    // errors in the same order.
    constexpr int kFlagBits[] = {15, 0, 1, 2, 3, 8, 9, 10, 11};
    CErrorInfo errorInfo;
    uint64_t status = 0;
    const int ok = gateway.ReadValue(route, kIpmStatus, 1, 2, &status, &errorInfo);
    command.SetResult(ok, &errorInfo);
    for (int index = 0; index < static_cast<int>(std::size(kFlagBits)); ++index)
    {
        // Status 0x8001 has bits 15 and 0 set, so returns 0 and 1 are 1 and the other seven are 0.
        H::SetReturn(command, index, (status >> kFlagBits[index]) & 1U);
    }
    return ok;
}
