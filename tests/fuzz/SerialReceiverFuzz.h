// Shared by the fuzz targets of the serial frame receivers: the line plays the fuzz input (its
// first byte caps every read of the gateway, 0 for no cap; the rest is what the device answers),
// the scripted interface manager runs on a manual clock, and a call must end within its bound.
#pragma once

#include "tests/fuzz/FuzzCheck.h"
#include "tests/protocol/SerialTestLink.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using FuzzBytes = std::vector<uint8_t>;

// The gateway of a serial protocol with every read cut to at most the fuzz-chosen size (never
// below what the read needs at least).
template <class TGateway>
class CCutReadGateway : public TGateway
{
public:
    explicit CCutReadGateway(uint32_t cap)
        : m_cap(cap)
    {
    }

    bool I_ReadData(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                    uint8_t* buffer, uint32_t minimum, uint32_t maximum, uint32_t* read,
                    CErrorInfo* errorInfo) override
    {
        if (m_cap != 0)
        {
            maximum = std::max(minimum, std::min(maximum, m_cap));
        }
        return TGateway::I_ReadData(interfaceManager, interfaceHandle, transactionHandle, buffer, minimum, maximum,
                                    read, errorInfo);
    }

private:
    uint32_t m_cap;
};

// Whether needle occurs in haystack as a contiguous run.
inline bool ContainsRun(const FuzzBytes& haystack, const FuzzBytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The command's time-out for every fuzz call, in milliseconds.
constexpr uint32_t kFuzzTimeout = 500;
// The most manual-clock time a call may take: its time-out, one port time-out more for a read
// under way, and the longest frame at the port's rate (the manual clock moves 1 ms per read).
constexpr uint64_t kFuzzCallBound = kFuzzTimeout + 4 * CSerialTestLink::kPortTimeout + 2 * 1100;

// How the device plays the line: once, as the answer to the first write, or over and over from
// the start, whatever the host writes.
enum class ELinePlay
{
    AnswerOnce,
    Repeated,
};

// Plays the line to the gateway, runs the command on it and checks that the call ends within its
// bound (by default that of one exchange); true when the command succeeded.
template <class TCommand, class TGateway>
bool ExecuteOnLine(const FuzzBytes& line, TGateway& gateway, TCommand& command, CScriptedInterfaceManager& manager,
                   ELinePlay play = ELinePlay::AnswerOnce, uint64_t bound = kFuzzCallBound)
{
    if (play == ELinePlay::AnswerOnce)
    {
        manager.Play({{0, line}}, {});
    }
    else
    {
        manager.Play({}, line);
    }
    const uint64_t start = manager.GetClock().NowMilliseconds();
    command.SetGateway(&gateway);
    command.SetTimeout(kFuzzTimeout);
    command.Execute(&manager, CScriptedInterfaceManager::kHandle, 0);
    command.SetGateway(nullptr);
    FuzzCheck(manager.GetClock().NowMilliseconds() - start <= bound, "a call ends within its bound");
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code == 0;
}
