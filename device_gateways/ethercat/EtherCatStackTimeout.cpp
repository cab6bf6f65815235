#include "device_gateways/ethercat/EtherCatStackTimeout.h"

#include "interface/InterfaceManager.h"
#include "protocol/ProtocolStackManager.h"

CEtherCatStackTimeout::CEtherCatStackTimeout(CCommandRoot& command, CProtocolStackManager& manager,
                                             uint32_t stackHandle, SKnown& known)
    : m_command(command), m_lent(command.GetTimeout() == CCommandRoot::kNoTimeout)
{
    if (!m_lent)
    {
        return;
    }
    // The stamp is read before the settings, so that a change while they are read moves it past the one kept.
    const uint64_t stamp = CInterfaceManager::GetSettingsStamp();
    if (known.manager != &manager || known.stackHandle != stackHandle || known.stamp != stamp)
    {
        uint32_t timeout = CCommandRoot::kNoTimeout;
        if (!manager.GetProtocolStackSettings(stackHandle, nullptr, &timeout, nullptr))
        {
            known = SKnown{};
            return;
        }
        known = SKnown{&manager, stackHandle, stamp, timeout};
    }
    m_command.SetTimeout(known.timeout);
}

CEtherCatStackTimeout::~CEtherCatStackTimeout()
{
    if (m_lent)
    {
        m_command.SetTimeout(CCommandRoot::kNoTimeout);
    }
}
