// A command without a time-out of its own is lent the port's current time-out on "EtherCAT-CoE",
// however it was changed last: through the stack handle, the device handle or the port's handle
// below, or by a close and a new open of the device; the command leaves with no time-out again.
#include "core/layer/LayerManagerBase.h"
#include "device/Command_DCS_Kora4.h"
#include "device_gateways/ethercat/EtherCatStackTimeout.h"
#include "interface/InterfaceManager.h"
#include "protocol/ProtocolStackManager.h"
#include "tests/device_gateways/ethercat/Kora4EtherCatSimulator.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
constexpr uint32_t kReadObject = 0x70010;

class EtherCatStackTimeout : public CKora4EtherCatSimulator
{
protected:
    // The stack handle of the device and the port handle below it.
    void FindRoute()
    {
        CLayerManagerBase* stackLayer = nullptr;
        ASSERT_TRUE(GetManager()->GetLayerManager(GetHandle(), Layer::Protocol, &stackLayer, &m_stackHandle));
        m_stack = dynamic_cast<CProtocolStackManager*>(stackLayer);
        ASSERT_NE(m_stack, nullptr);
        CLayerManagerBase* interfaceLayer = nullptr;
        ASSERT_TRUE(m_stack->GetLayerManager(m_stackHandle, Layer::Interface, &interfaceLayer, &m_portHandle));
        m_interface = dynamic_cast<CInterfaceManager*>(interfaceLayer);
        ASSERT_NE(m_interface, nullptr);
    }

    // The time-out a command without one has while the gateway runs it.
    uint32_t LentTimeout()
    {
        CCommand_DCS_Kora4 command(kReadObject);
        command.SetTimeout(CCommandRoot::kNoTimeout);
        uint32_t lent = 0;
        {
            const CEtherCatStackTimeout lending(command, *m_stack, m_stackHandle, m_known);
            lent = command.GetTimeout();
        }
        EXPECT_EQ(command.GetTimeout(), CCommandRoot::kNoTimeout);
        return lent;
    }

    CProtocolStackManager* m_stack = nullptr;
    uint32_t m_stackHandle = 0;
    CInterfaceManager* m_interface = nullptr;
    uint32_t m_portHandle = 0;
    CEtherCatStackTimeout::SKnown m_known;
};

TEST_F(EtherCatStackTimeout, EachChangeOfThePortsTimeoutIsLentToTheNextCommand)
{
    OpenDevice();
    FindRoute();
    EXPECT_EQ(LentTimeout(), AnswerTimeout());
    uint32_t baudrate = 0;
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_stack->GetProtocolStackSettings(m_stackHandle, &baudrate, nullptr, &errorInfo));
    const struct
    {
        const char* route;
        std::function<bool(uint32_t)> set;
    } setters[] = {
        {"stack handle",
         [&](uint32_t timeout) {
             return m_stack->SetProtocolStackSettings(m_stackHandle, baudrate, timeout, false, &errorInfo);
         }},
        {"device handle",
         [&](uint32_t timeout) {
             return GetManager()->SetProtocolStackSettings(GetHandle(), baudrate, timeout, false, &errorInfo);
         }},
        {"port handle",
         [&](uint32_t timeout) {
             return m_interface->SetPortSettings(m_portHandle, baudrate, timeout, false, &errorInfo);
         }},
    };
    uint32_t timeout = 700;
    for (const auto& setter : setters)
    {
        SCOPED_TRACE(setter.route);
        ++timeout;
        ASSERT_TRUE(setter.set(timeout)) << std::hex << errorInfo.GetErrorCode();
        EXPECT_EQ(LentTimeout(), timeout);
        EXPECT_EQ(LentTimeout(), timeout);
        // The stack handle reads what the port has now.
        uint32_t read = 0;
        ASSERT_TRUE(m_stack->GetProtocolStackSettings(m_stackHandle, nullptr, &read, &errorInfo));
        EXPECT_EQ(read, timeout);
    }
    // A command that brings its own time-out keeps it.
    CCommand_DCS_Kora4 command(kReadObject);
    command.SetTimeout(55);
    {
        const CEtherCatStackTimeout lending(command, *m_stack, m_stackHandle, m_known);
        EXPECT_EQ(command.GetTimeout(), 55u);
    }
    EXPECT_EQ(command.GetTimeout(), 55u);
}

TEST_F(EtherCatStackTimeout, AReopenedDeviceLendsItsNewPortsTimeout)
{
    OpenDevice();
    FindRoute();
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_stack->SetProtocolStackSettings(m_stackHandle, 0, 333, false, &errorInfo));
    EXPECT_EQ(LentTimeout(), 333u);
    // The handle numbers (and perhaps the managers' places) come back with the new open, whose
    // port has the fixture's time-out again.
    const CEtherCatStackTimeout::SKnown known = m_known;
    ASSERT_TRUE(GetManager()->CloseAllDevices(&errorInfo));
    OpenDevice();
    FindRoute();
    m_known = known;
    EXPECT_EQ(LentTimeout(), AnswerTimeout());
}
}
