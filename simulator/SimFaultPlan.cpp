/*
 * Turns the text of fault options into two lists, planned faults with their periods and refused
 * writes, and answers queries from them. AddFromText splits a text at '@', '/' and ':', looks the
 * kind up in a table and stores the result only after its checks have passed, so a text it refuses
 * leaves the plan as it was. GetFaults and FindWriteRefusal only read the lists: nothing is used
 * up by a query, and the caller keeps the count of requests.
 */
#include "simulator/SimFaultPlan.h"

#include "simulator/SimText.h"

#include <cerrno>
#include <cstdlib>

namespace
{
// Tells AddFromText whether a ':' part is refused, may be left out or must be there.
enum class EArgument
{
    None,
    Optional,
    Required
};

struct CKindEntry
{
    const char* name;
    ESimFaultKind kind;
    EArgument argument;
};

// Names are compared whole and with case. What an argument means is not kept here, only whether
// one belongs to the kind.
constexpr CKindEntry kKinds[] =
{
    {"drop", ESimFaultKind::DropAnswer, EArgument::None},
    {"crc", ESimFaultKind::CorruptCrc, EArgument::None},
    {"late", ESimFaultKind::LateAnswer, EArgument::Required},
    {"error", ESimFaultKind::ErrorAnswer, EArgument::Required},
    {"cut", ESimFaultKind::CutLine, EArgument::Optional},
    {"device-error", ESimFaultKind::RaiseDeviceError, EArgument::Required},
    {"wkc0", ESimFaultKind::NoWorkingCounter, EArgument::None},
    {"silent", ESimFaultKind::SilentFromFrame, EArgument::None},
    {"toggle", ESimFaultKind::WrongToggle, EArgument::None},
    {"size", ESimFaultKind::OtherSize, EArgument::None},
    {"foe-busy", ESimFaultKind::FoeBusy, EArgument::Required},
    {"foe-error", ESimFaultKind::FoeError, EArgument::Required},
    {"abort", ESimFaultKind::SdoAbort, EArgument::Required},
    {"index", ESimFaultKind::OtherIndex, EArgument::None},
    {"subindex", ESimFaultKind::OtherSubIndex, EArgument::None},
    {"type", ESimFaultKind::OtherMailboxType, EArgument::Required},
    {"length", ESimFaultKind::OtherMailboxLength, EArgument::Required},
    {"hold", ESimFaultKind::HeldAnswer, EArgument::Required},
    {"echo", ESimFaultKind::EchoedRequest, EArgument::None},
    {"unsized", ESimFaultKind::UnsizedExpedited, EArgument::None},
    {"segment-refuse", ESimFaultKind::RefusedSegment, EArgument::Optional},
    {"segment-cut", ESimFaultKind::CutAfterSegment, EArgument::None},
    {"nack", ESimFaultKind::BootNack, EArgument::None},
};

// A 32-bit number, decimal or with 0x hexadecimal; nothing may follow it.
bool ParseUInt32(const std::string& text, uint32_t& value)
{
    // strtoull would skip leading spaces and take a sign, turning "-1" into a huge number, so the
    // first character has to be a digit.
    if (text.empty() || text[0] < '0' || text[0] > '9')
    {
        return false;
    }
    // The base is chosen here and not by strtoull, so "010" is 10 and not octal 8. A bare "0x"
    // counts as decimal, stops at the 'x' and is refused.
    const bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // strtoull sets errno on overflow but does not reset it on success, so an old error would look
    // like a failure.
    errno = 0;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, hexadecimal ? 16 : 10);
    if (*end != '\0' || errno != 0 || number > UINT32_MAX)
    {
        return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}
} // namespace

bool CSimFaultPlan::AddFromText(const std::string& text, CStdStr& error)
{
    const size_t at = text.find('@');
    // For "late@5/10:200" the '@' is at 4 and the colon at 9, so the request part is the 4
    // characters "5/10" and the argument "200".
    const size_t colon = text.find(':', at == std::string::npos ? 0 : at);
    const std::string name = text.substr(0, at);
    // A refused write has its own format after the '@', so it goes to its own parser before the
    // request and argument rules apply.
    if (name == CSimWriteRefusal::kKindName && at != std::string::npos)
    {
        CSimWriteRefusal refusal;
        if (!CSimWriteRefusal::Parse(text.substr(at + 1), refusal, error))
        {
            return false;
        }
        m_refusedWrites.push_back(refusal);
        return true;
    }
    const CKindEntry* entry = nullptr;
    for (const CKindEntry& candidate : kKinds)
    {
        if (name == candidate.name)
        {
            entry = &candidate;
        }
    }
    const CStdStr printable = MakeSimPrintable(text);
    if (entry == nullptr || at == std::string::npos)
    {
        error = CStdStr("a fault reads <kind>@<request>[/<period>][:<argument>] with the kinds drop, crc, late, error, cut, "
                        "device-error, wkc0, silent, toggle, size, foe-busy, foe-error, abort, index, subindex, type, length, "
                        "hold, echo, unsized, segment-refuse and segment-cut: " +
                        printable);
        return false;
    }
    CSimFault fault;
    fault.m_kind = entry->kind;
    const std::string request = text.substr(at + 1, colon == std::string::npos ? std::string::npos : colon - at - 1);
    const size_t slash = request.find('/');
    uint32_t period = 0;
    // Without a '/' the whole request part is the number. A written period of 0 is refused because
    // 0 is the stored mark for a fault that does not repeat.
    if (!ParseUInt32(request.substr(0, slash), fault.m_requestNumber) || fault.m_requestNumber == 0 ||
        (slash != std::string::npos && (!ParseUInt32(request.substr(slash + 1), period) || period == 0)))
    {
        error = CStdStr("a fault needs a request number from 1, and a period from 1 after a '/': " + printable);
        return false;
    }
    if (colon != std::string::npos)
    {
        uint32_t argument = 0;
        // An empty argument is no number, so "cut@3:" is refused although "cut@3" is accepted.
        if (entry->argument == EArgument::None || !ParseUInt32(text.substr(colon + 1), argument))
        {
            error = CStdStr("a fault argument that does not fit its kind: " + printable);
            return false;
        }
        fault.m_argument = argument;
    }
    else if (entry->argument == EArgument::Required)
    {
        error = CStdStr("the fault needs an argument: " + printable);
        return false;
    }
    // The kinds checked from here on require an argument, so m_argument has a value when it is
    // read.
    if (fault.m_kind == ESimFaultKind::LateAnswer && *fault.m_argument > kMaxDelayMilliseconds)
    {
        error.Format("a late answer comes at most %u ms late: %s", kMaxDelayMilliseconds, printable.c_str());
        return false;
    }
    // A mailbox header holds the type in 4 bits and the length in 16.
    if ((fault.m_kind == ESimFaultKind::OtherMailboxType && *fault.m_argument > 0x0F) ||
        (fault.m_kind == ESimFaultKind::OtherMailboxLength && *fault.m_argument > 0xFFFF))
    {
        error = CStdStr("a mailbox type is at most 15 and a mailbox length at most 65535: " + printable);
        return false;
    }
    Add(fault, period);
    return true;
}

void CSimFaultPlan::Add(const CSimFault& fault, uint32_t period)
{
    m_faults.push_back({fault, period});
}

std::vector<CSimFault> CSimFaultPlan::GetFaults(uint32_t requestNumber) const
{
    std::vector<CSimFault> faults;
    for (const SPlannedFault& planned : m_faults)
    {
        const uint32_t first = planned.fault.m_requestNumber;
        // First 3 with period 2 gives requests 3, 5, 7. The test for a later request must come
        // before the subtraction: for request 1 the unsigned difference wraps to 4294967294, which
        // 2 divides, and the fault would come too early. A period of 0 must not reach the modulo.
        if (first == requestNumber ||
            (planned.period > 0 && requestNumber > first && (requestNumber - first) % planned.period == 0))
        {
            faults.push_back(planned.fault);
        }
    }
    return faults;
}

uint32_t CSimFaultPlan::FindWriteRefusal(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value) const
{
    for (const CSimWriteRefusal& refusal : m_refusedWrites)
    {
        if (refusal.Matches(index, subIndex, value))
        {
            return refusal.m_abortCode;
        }
    }
    return 0;
}
