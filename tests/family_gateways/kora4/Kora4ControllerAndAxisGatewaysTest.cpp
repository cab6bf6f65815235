// The Controller and Axis gateways of Kora4 on the simulated drive: they run the Kora4 Drive 3
// chain for a command that is still Idle, under the Drive 3 trace name, and leave any other
// command alone.
#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/KmxCommandIds.h"
#include "kmx/Command_KMX_EtherCat.h"
#include "kmx/gateways/GatewayAxisToKora4.h"
#include "kmx/gateways/GatewayControllerToKora4.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"
#include "tests/support/KmxTraceLog.h"

#include <gtest/gtest.h>

namespace
{
using KmxCommandId::CanOpen::kGetObject;
constexpr uint32_t kEtherCatReadVendorId = 0x60025;
constexpr uint32_t kSimulatedVendorId = 0x000000FB;
}

template <class TGateway>
using Kora4ControllerAndAxisGatewaysTest = CKora4GatewaySimulatorTest<TGateway>;

using ControllerAndAxisGateways = ::testing::Types<CGatewayControllerToKora4, CGatewayAxisToKora4>;
TYPED_TEST_SUITE(Kora4ControllerAndAxisGatewaysTest, ControllerAndAxisGateways);

TYPED_TEST(Kora4ControllerAndAxisGatewaysTest, RunTheDrive3ChainUnderTheDrive3TraceName)
{
    CCommand_KMX_EtherCat command(kEtherCatReadVendorId);
    const std::string output = this->RunTracedToSuccess(command);
    EXPECT_EQ(this->template Return<uint32_t>(command, 0), kSimulatedVendorId);
    ExpectOneTracePair(output, ";CGatewayDrive3ToKora4;readVendorId", ";CGatewayDrive3ToKora4;readVendorId",
                       {"Controller", "Axis"});
}

TYPED_TEST(Kora4ControllerAndAxisGatewaysTest, LeaveACommandThatIsNoLongerIdleAlone)
{
    CCommand_KMX_CanOpen command(kGetObject);
    this->SetInput(command, 0, uint16_t{0x1018});
    this->SetInput(command, 1, uint8_t{4});
    this->SetInput(command, 2, uint32_t{4});
    ASSERT_EQ(this->Run(this->m_gateway, command), 1);
    ASSERT_EQ(command.GetStatus(), CommandStatus::Successful);

    // Served once, it is not served again: no trace line, the answer kept.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(this->m_gateway.ProcessCommand(&command, this->GetManager(), this->GetHandle(), 0), 0);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(KmxTraceLines(output, "IN").empty()) << output;
    EXPECT_EQ(command.GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(this->template Return<uint32_t>(command, 0), 0x00001234u);
}
