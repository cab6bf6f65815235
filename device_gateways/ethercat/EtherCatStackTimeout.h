// Lends a command that has no time-out the time-out of the protocol stack below for one call, and takes it back
// when the call ends, so that the command leaves the gateway as it came.
#pragma once

#include "core/command/CommandRoot.h"

#include <cstdint>

class CProtocolStackManager;

class CEtherCatStackTimeout
{
public:
    CEtherCatStackTimeout(CCommandRoot& command, CProtocolStackManager& manager, uint32_t stackHandle);
    ~CEtherCatStackTimeout();
    CEtherCatStackTimeout(const CEtherCatStackTimeout&) = delete;
    CEtherCatStackTimeout& operator=(const CEtherCatStackTimeout&) = delete;

private:
    CCommandRoot& m_command;
    bool m_lent;
};
