#include "device_gateways/ethercat/EtherCatStackTimeout.h"

#include "protocol/ProtocolStackManager.h"

CEtherCatStackTimeout::CEtherCatStackTimeout(CCommandRoot& command, CProtocolStackManager& manager,
                                             uint32_t stackHandle)
    : m_command(command), m_lent(command.GetTimeout() == CCommandRoot::kNoTimeout)
{
    uint32_t timeout = CCommandRoot::kNoTimeout;
    if (m_lent && manager.GetProtocolStackSettings(stackHandle, nullptr, &timeout, nullptr))
    {
        m_command.SetTimeout(timeout);
    }
}

CEtherCatStackTimeout::~CEtherCatStackTimeout()
{
    if (m_lent)
    {
        m_command.SetTimeout(CCommandRoot::kNoTimeout);
    }
}
