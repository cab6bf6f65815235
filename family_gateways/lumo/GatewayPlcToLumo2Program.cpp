// The PLC set of the Lumo2 PLC gateway: program control, variables by name and process images.
#include "family_gateways/lumo/GatewayPlcToLumo2.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "family_gateways/lumo/LumoCommandData.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace
{
using namespace LumoCommandData;

// Sub 1 is used in both directions: writing a code controls the program, and reading gives the
// state that GetPlcStatus evaluates.
constexpr uint16_t kProgramControl = 0x1F51;
// CANopen makes this object mandatory, so an answer to it shows that the device is communicating
// again, whatever the value is.
constexpr uint16_t kErrorRegister = 0x1001;
// Sub 1 selects the range for inputs and sub 2 for outputs; the bytes then pass through sub 3.
constexpr uint16_t kProcessImage = 0x2F70;
// Sub 1 takes the address of the variable, and sub 2 then carries its value.
constexpr uint16_t kVariableSelection = 0x2F71;
constexpr uint32_t kProgramPoll = 500;
constexpr uint32_t kProgramTimeout = 10000;
// Erasing is given three times as long as the other program commands.
constexpr uint32_t kEraseTimeout = 30000;
constexpr uint32_t kSelectionSize = 8;

// The network-variable objects of the process data types 0 to 7: inputs, outputs, element width.
struct SProcessType
{
    uint16_t input;
    uint16_t output;
    // Bytes per element. ProcessBit needs it for the transfer size and the bit range;
    // ProcessElement takes its byte count from the command.
    uint32_t width;
};
// The type number in the command is the position in this table, so the order must not change. Type
// 2, for example, has inputs at 0xA0C0, outputs at 0xA540 and two-byte elements.
constexpr SProcessType kProcessTypes[] = {
    {0xA000, 0xA480, 1}, {0xA040, 0xA4C0, 1}, {0xA0C0, 0xA540, 2}, {0xA100, 0xA580, 2},
    {0xA1C0, 0xA640, 4}, {0xA200, 0xA680, 4}, {0xA400, 0xA880, 8}, {0xA440, 0xA8C0, 8},
};

// A text input of `length` bytes (input `lengthIndex`, then the bytes), ending at its first zero.
CStdStr InputText(const CCommandRoot& command, int lengthIndex)
{
    const auto length = static_cast<uint32_t>(Input(command, lengthIndex));
    // The stated length is capped by what the parameter holds: a length of 10 with 6 bytes present
    // gives a buffer of 6.
    std::vector<uint8_t> bytes(std::min(length, command.GetParameterLength(lengthIndex + 1)), 0);
    if (!bytes.empty())
    {
        command.GetParameterData(lengthIndex + 1, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    // Without a zero the whole buffer is the text; bytes behind the first zero are dropped.
    const auto end = std::find(bytes.begin(), bytes.end(), 0);
    return CStdStr(bytes.begin(), end);
}
}

// --- Program control.

int CGatewayPlcToLumo2::ControlProgram(CCommandRoot& command, const SDcsRoute& route, uint8_t code, uint32_t limit)
{
    CErrorInfo errorInfo;
    SLumo2Node node;
    // If the address or the write fails, the polling is skipped and that error is reported at
    // once.
    int ok = GetNodeAddress(command, route, &node, &errorInfo) &&
             WriteValue(route, node, kProgramControl, 1, 1, code, &errorInfo);
    if (ok)
    {
        const uint32_t start = CDvxClock::GetTickCount();
        for (;;)
        {
            // The wait comes before the first poll, so a successful command takes at least one
            // second: 500 ms here and 500 ms after the answer. When run through DispatchCommand,
            // the gateway stays locked for all of it.
            CDvxClock::Sleep(kProgramPoll);
            uint64_t value = 0;
            // Only whether the read succeeds matters; the value is not looked at.
            if (ReadValue(route, node, kErrorRegister, 0, 1, &value, &errorInfo))
            {
                CDvxClock::Sleep(kProgramPoll);
                break;
            }
            // Checked only after a failed poll, so an answer that arrives late still counts as
            // success.
            if (CDvxClock::TicksSince(start) >= limit)
            {
                ok = 0;
                break;
            }
        }
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayPlcToLumo2::ColdstartPlc(CCommandRoot& command, const SDcsRoute& route)
{
    return ControlProgram(command, route, 0x81, kProgramTimeout);
}

int CGatewayPlcToLumo2::WarmstartPlc(CCommandRoot& command, const SDcsRoute& route)
{
    return ControlProgram(command, route, 0x82, kProgramTimeout);
}

int CGatewayPlcToLumo2::HotstartPlc(CCommandRoot& command, const SDcsRoute& route)
{
    return ControlProgram(command, route, 0x83, kProgramTimeout);
}

int CGatewayPlcToLumo2::StopPlc(CCommandRoot& command, const SDcsRoute& route)
{
    return ControlProgram(command, route, 0x00, kProgramTimeout);
}

int CGatewayPlcToLumo2::ErasePlc(CCommandRoot& command, const SDcsRoute& route)
{
    return ControlProgram(command, route, 0x03, kEraseTimeout);
}

int CGatewayPlcToLumo2::GetPlcStatus(CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint64_t state = 0;
    SLumo2Node node;
    const int ok = GetNodeAddress(command, route, &node, &errorInfo) &&
                   ReadValue(route, node, kProgramControl, 1, 1, &state, &errorInfo);
    command.SetResult(ok, &errorInfo);
    // State 1 gives 1 and 1, state 2 gives 0 and 1, and state 5 gives 0 and 0.
    SetReturn(command, 0, ok && state == 1 ? 1 : 0);
    // The state starts at 0, which would pass this comparison after a failed read, so ok has to be
    // tested as well.
    SetReturn(command, 1, ok && state <= 2 ? 1 : 0);
    return ok;
}

// --- Variables.

int CGatewayPlcToLumo2::InitVariableTable(CCommandRoot& command, const SDcsRoute&)
{
    const CStdStr path = InputText(command, 0);
    // Replaces the earlier table before the path is checked, so a failed call loses it too. The
    // pointer is set from here on, and later variable commands get as far as the name lookup.
    m_variableFile = std::make_unique<CVariableInfoFile>();
    CErrorInfo errorInfo;
    int ok = 0;
    if (path.empty())
    {
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    else
    {
        ok = m_variableFile->Load(path) ? 1 : 0;
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayPlcToLumo2::SelectVariable(CCommandRoot& command, const SDcsRoute& route, SLumo2Node* node,
                                       CErrorInfo* errorInfo)
{
    const CStdStr name = InputText(command, 0);
    // The outcome is only noted here and tested after the table and name checks, so a missing
    // table or an unknown name is reported ahead of an address error.
    const bool addressed = GetNodeAddress(command, route, node, errorInfo);
    if (!m_variableFile)
    {
        errorInfo->SetError(ErrorCode::kVariableInfoFileNotInitialized);
        return 0;
    }
    uint64_t selection = 0;
    if (!m_variableFile->GetSelectionAddress(name, &selection))
    {
        errorInfo->SetError(ErrorCode::kVariableNameNotFound);
        return 0;
    }
    if (!addressed)
    {
        return 0;
    }
    uint8_t bytes[kSelectionSize] = {};
    for (uint32_t position = 0; position < kSelectionSize; ++position)
    {
        // Lowest byte first, the CANopen byte order: the selection 0x0102 is sent as 02 01
        // followed by six zeros.
        bytes[position] = static_cast<uint8_t>(selection >> (8 * position));
    }
    uint32_t written = 0;
    if (!WriteObject(route, *node, kVariableSelection, 1, bytes, kSelectionSize, &written, errorInfo))
    {
        return 0;
    }
    // A partly written address could select something else, so a short write counts as a failure.
    if (written != kSelectionSize)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    return 1;
}

int CGatewayPlcToLumo2::SetVariable(CCommandRoot& command, const SDcsRoute& route)
{
    const auto count = static_cast<uint32_t>(Input(command, 2));
    CErrorInfo errorInfo;
    std::vector<uint8_t> data;
    uint32_t written = 0;
    SLumo2Node node;
    // The selection has to succeed before sub 2 is touched; otherwise the data would go to
    // whichever variable was selected before.
    int ok = SelectVariable(command, route, &node, &errorInfo);
    // The bytes to write, or a zero-filled buffer for the bytes to read.
    if (ok && !InputBytes(command, 3, count, &data))
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
        ok = 0;
    }
    ok = ok && WriteObject(route, node, kVariableSelection, 2, data.data(), count, &written, &errorInfo);
    command.SetResult(ok, &errorInfo);
    // Return value 0 is the number of bytes written, and it stays 0 if the write was not reached.
    SetReturn(command, 0, written);
    return ok;
}

int CGatewayPlcToLumo2::GetVariable(CCommandRoot& command, const SDcsRoute& route)
{
    const auto count = static_cast<uint32_t>(Input(command, 2));
    CErrorInfo errorInfo;
    std::vector<uint8_t> data;
    uint32_t read = 0;
    SLumo2Node node;
    // Selects the variable as SetVariable does; the device has to know the address before sub 2 is
    // read.
    int ok = SelectVariable(command, route, &node, &errorInfo);
    // The bytes to write, or a zero-filled buffer for the bytes to read.
    if (ok && !InputBytes(command, 3, count, &data))
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
        ok = 0;
    }
    ok = ok && ReadObject(route, node, kVariableSelection, 2, data, &read, &errorInfo);
    command.SetResult(ok, &errorInfo);
    // A failed read hands back nothing, not the zeros it read into.
    if (!ok)
    {
        data.clear();
        read = 0;
    }
    SetReturn(command, 0, read);
    SetReturnBytes(command, 1, data);
    return ok;
}

// --- Process data.

int CGatewayPlcToLumo2::ProcessElement(CCommandRoot& command, const SDcsRoute& route, bool input)
{
    const auto type = static_cast<uint32_t>(Input(command, 0));
    const auto element = static_cast<uint8_t>(Input(command, 1));
    // Counted in bytes, not elements: the same number sizes the buffer and the transfer.
    const auto count = static_cast<uint32_t>(Input(command, 2));
    CErrorInfo errorInfo;
    std::vector<uint8_t> data;
    uint32_t moved = 0;
    SLumo2Node node;
    int ok = GetNodeAddress(command, route, &node, &errorInfo) ? 1 : 0;
    // Element 0 does not exist, and a type beyond the table names no object.
    if (ok && (element == 0 || type >= std::size(kProcessTypes)))
    {
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
        ok = 0;
    }
    // The bytes to write, or a zero-filled buffer for the bytes to read.
    if (!InputBytes(command, 3, count, &data))
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
        ok = 0;
    }
    // The buffer step above runs even after an earlier failure, and its error then replaces the
    // earlier one. The table may be indexed only here, where the type is known to be in range.
    if (ok)
    {
        const SProcessType& objects = kProcessTypes[type];
        ok = input ? WriteObject(route, node, objects.input, element, data.data(), count, &moved, &errorInfo)
                   : ReadObject(route, node, objects.output, element, data, &moved, &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    // A failed read hands back nothing, not the zeros it read into.
    if (!ok && !input)
    {
        data.clear();
        moved = 0;
    }
    // Return value 0 is the number of bytes moved in both directions; only the output direction
    // adds the data.
    SetReturn(command, 0, moved);
    if (!input)
    {
        SetReturnBytes(command, 1, data);
    }
    return ok;
}

int CGatewayPlcToLumo2::SetProcessInput(CCommandRoot& command, const SDcsRoute& route)
{
    return ProcessElement(command, route, true);
}

int CGatewayPlcToLumo2::GetProcessOutput(CCommandRoot& command, const SDcsRoute& route)
{
    return ProcessElement(command, route, false);
}

int CGatewayPlcToLumo2::ProcessBit(CCommandRoot& command, const SDcsRoute& route, bool input)
{
    const auto type = static_cast<uint32_t>(Input(command, 0));
    const auto element = static_cast<uint8_t>(Input(command, 1));
    const auto bit = static_cast<uint32_t>(Input(command, 2));
    // Matters only when an input bit is set; the output direction ignores it.
    const bool state = Input(command, 3) != 0;
    CErrorInfo errorInfo;
    uint64_t value = 0;
    SLumo2Node node;
    int ok = GetNodeAddress(command, route, &node, &errorInfo) ? 1 : 0;
    if (ok && (element == 0 || type >= std::size(kProcessTypes)))
    {
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
        ok = 0;
    }
    // After a failure the type may lie outside the table, so row 0 stands in to keep the reference
    // valid. Nothing is transferred with it, because each later access tests ok.
    const SProcessType& objects = kProcessTypes[ok ? type : 0];
    const uint16_t index = input ? objects.input : objects.output;
    ok = ok && ReadValue(route, node, index, element, objects.width, &value, &errorInfo);
    // A two-byte element has bits 0 to 15, so bit 16 is refused. The check also keeps the shifts
    // below within 64 bits.
    if (ok && bit >= 8 * objects.width)
    {
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
        ok = 0;
    }
    if (ok && input)
    {
        // The neighbouring bits go back as they were read: setting bit 1 turns 0x0005 into 0x0007,
        // and clearing bit 0 turns it into 0x0004.
        value = state ? (value | (uint64_t{1} << bit)) : (value & ~(uint64_t{1} << bit));
        // WriteValue takes a 32-bit value, so the eight-byte types have to go through WriteObject.
        if (objects.width <= 4)
        {
            ok = WriteValue(route, node, index, element, objects.width, static_cast<uint32_t>(value), &errorInfo);
        }
        else
        {
            uint8_t bytes[8] = {};
            std::memcpy(bytes, &value, sizeof(bytes));
            uint32_t written = 0;
            ok = WriteObject(route, node, index, element, bytes, sizeof(bytes), &written, &errorInfo);
            if (ok && written != sizeof(bytes))
            {
                SetGatewayError(ErrorCode::kInternal, &errorInfo);
                ok = 0;
            }
        }
    }
    command.SetResult(ok, &errorInfo);
    if (!input)
    {
        // The shift is evaluated only on success, when the bit number is known to be in range; a
        // failure returns 0.
        SetReturn(command, 0, ok ? (value >> bit) & 1U : 0);
    }
    return ok;
}

int CGatewayPlcToLumo2::SetProcessInputBit(CCommandRoot& command, const SDcsRoute& route)
{
    return ProcessBit(command, route, true);
}

int CGatewayPlcToLumo2::GetProcessOutputBit(CCommandRoot& command, const SDcsRoute& route)
{
    return ProcessBit(command, route, false);
}

int CGatewayPlcToLumo2::ProcessImage(CCommandRoot& command, const SDcsRoute& route, bool input)
{
    const auto start = static_cast<uint32_t>(Input(command, 0));
    // Sizes the buffer and the transfer, while the selection sent to the device is this length
    // less the start.
    const auto length = static_cast<uint32_t>(Input(command, 1));
    CErrorInfo errorInfo;
    std::vector<uint8_t> data;
    uint32_t moved = 0;
    SLumo2Node node;
    int ok = GetNodeAddress(command, route, &node, &errorInfo) ? 1 : 0;
    // The device takes the length less the start as its selection: a length below the start
    // would select a wrapped-around range.
    if (ok && length < start)
    {
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
        ok = 0;
    }
    if (ok && !InputBytes(command, 2, length, &data))
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
        ok = 0;
    }
    // The selection has to be in place before sub 3 is used. Start 4 and length 10 select 6; start
    // 10 and length 4 would have wrapped to 4294967290. Equal values pass the check and select 0.
    ok = ok && WriteValue(route, node, kProcessImage, input ? 1 : 2, 4, length - start, &errorInfo);
    if (ok)
    {
        ok = input ? WriteObject(route, node, kProcessImage, 3, data.data(), length, &moved, &errorInfo)
                   : ReadObject(route, node, kProcessImage, 3, data, &moved, &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    // A failed read therefore returns an empty image and not the buffer's initial zeros.
    if (!ok)
    {
        data.clear();
    }
    if (!input)
    {
        SetReturnBytes(command, 0, data);
    }
    return ok;
}

int CGatewayPlcToLumo2::SetProcessInputImage(CCommandRoot& command, const SDcsRoute& route)
{
    return ProcessImage(command, route, true);
}

int CGatewayPlcToLumo2::GetProcessOutputImage(CCommandRoot& command, const SDcsRoute& route)
{
    return ProcessImage(command, route, false);
}
