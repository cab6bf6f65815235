// The faults that a test injects into the simulator, each tied to one request by its number (1 is
// the first complete request frame with a good CRC), or repeated every so many requests from it: no answer, a wrong CRC, a late answer, an
// answer with a device error code, a line cut in the middle of the answer frame, or a device
// error raised inside the device before the request is answered.
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimWriteRefusal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class ESimFaultKind
{
    DropAnswer,
    CorruptCrc,
    LateAnswer,
    ErrorAnswer,
    CutLine,
    RaiseDeviceError,
    // EtherCAT: a frame that no slave processes (every working counter stays), a slave that has
    // gone from that frame on (no frame processed or answered), an SDO segment answer with the
    // wrong toggle bit, an SDO upload that announces another size.
    NoWorkingCounter,
    SilentFromFrame,
    WrongToggle,
    OtherSize,
    // EtherCAT FoE: a request answered with BUSY (the argument's low 16 bits Done, its high ones
    // Entire), or with ERROR and the argument's code.
    FoeBusy,
    FoeError,
    // EtherCAT CoE, by SDO request: an abort with the argument's code in place of the answer, an
    // answer naming the next index or subindex, an answer in a mailbox of the argument's type or
    // with the argument as its length, an answer held back for the argument's number of polls, the
    // request's own mailbox sent back, and an expedited upload without the size indicated.
    SdoAbort,
    OtherIndex,
    OtherSubIndex,
    OtherMailboxType,
    OtherMailboxLength,
    HeldAnswer,
    EchoedRequest,
    UnsizedExpedited,
    // Program download, by segment of the program data (1 the first after the initiate): the
    // segment refused with the argument's code (none given: 0x08000022), or taken and answered
    // with the link cut after it.
    RefusedSegment,
    CutAfterSegment,
    // Serial boot loader, by command: a NACK in place of the command's acknowledge (CutLine cuts
    // the line after the argument's bytes of the command's first answer, none by default).
    BootNack
};

struct CSimFault
{
    ESimFaultKind m_kind = ESimFaultKind::DropAnswer;
    uint32_t m_requestNumber = 0;
    // LateAnswer: the delay in milliseconds; ErrorAnswer and RaiseDeviceError: the code; CutLine:
    // the bytes of the answer frame sent before the cut (none given: half of the frame); see the
    // kinds for the EtherCAT ones.
    std::optional<uint32_t> m_argument;
};

class CSimFaultPlan
{
public:
    static constexpr uint32_t kMaxDelayMilliseconds = 60000;

    // Adds the fault that a "--fault:" option describes: "<kind>@<request>[/<period>][:<argument>]" with the
    // kinds drop, crc, late (milliseconds), error (code), cut (bytes, optional) and device-error
    // (code), and for EtherCAT wkc0 and silent (the request is the frame), toggle, size, abort (code), index,
    // subindex, type (mailbox type), length (mailbox length), hold (polls), echo and unsized (the
    // request is the SDO request), foe-busy (Done and Entire) and foe-error (code) (the request is
    // the FoE request), segment-refuse (code, optional) and segment-cut (the request is the segment
    // of a program download), nack for the serial boot loader (the request is the command);
    // "refuse@..." is a refused write (simulator/SimWriteRefusal.h). False and the reason for a
    // malformed text.
    bool AddFromText(const std::string& text, CStdStr& error);
    // A period above 0 brings the fault again every that many requests after its first.
    void Add(const CSimFault& fault, uint32_t period = 0);
    // The faults of that request, in the order they were added; a repeated fault's period counts
    // from its first request.
    std::vector<CSimFault> GetFaults(uint32_t requestNumber) const;
    // The abort code of the first refusal of that write; 0 when it is not refused.
    uint32_t FindWriteRefusal(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value) const;

private:
    struct SPlannedFault
    {
        CSimFault fault;
        uint32_t period;
    };

    std::vector<SPlannedFault> m_faults;
    std::vector<CSimWriteRefusal> m_refusedWrites;
};
