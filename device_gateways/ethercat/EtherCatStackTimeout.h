// Lends a command that has no time-out the time-out of the protocol stack below for one call, and takes it back
// when the call ends, so that the command leaves the gateway as it came. The time-out read last is kept with the
// stack handle it came from and read again once the settings stamp of the layers below moved.
#pragma once

#include "core/command/CommandRoot.h"

#include <cstdint>

class CProtocolStackManager;

class CEtherCatStackTimeout
{
public:
    // The time-out read last: for which manager and handle, at which settings stamp.
    struct SKnown
    {
        const CProtocolStackManager* manager = nullptr;
        uint32_t stackHandle = 0;
        uint64_t stamp = 0;
        uint32_t timeout = CCommandRoot::kNoTimeout;
    };

    CEtherCatStackTimeout(CCommandRoot& command, CProtocolStackManager& manager, uint32_t stackHandle,
                          SKnown& known);
    ~CEtherCatStackTimeout();
    CEtherCatStackTimeout(const CEtherCatStackTimeout&) = delete;
    CEtherCatStackTimeout& operator=(const CEtherCatStackTimeout&) = delete;

private:
    CCommandRoot& m_command;
    bool m_lent;
};
