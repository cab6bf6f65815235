// The Drive 2 gateways of Kora4 and Quel on the simulated drive: every command goes to the Kora4
// Drive level, and only the Drive 2 level's trace lines appear; a Quel gateway answers as a Kora4
// one does.
#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/kora4/GatewayDrive2ToKora4.h"
#include "family_gateways/kora4/GatewayDrive2ToQuel.h"
#include "kmx/Command_KMX_EtherCat.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"
#include "tests/support/KmxTraceLog.h"

#include <gtest/gtest.h>

namespace
{
using KmxCommandId::CanOpen::kGetObject;
using KmxCommandId::Scanning::kReadVendorId;
constexpr uint32_t kEtherCatReadVendorId = 0x60025;
// What the simulated drive answers as its vendor id.
constexpr uint32_t kSimulatedVendorId = 0x000000FB;
}

template <class TGateway>
using GatewayDrive2ToKora4Test = CKora4GatewaySimulatorTest<TGateway>;

using Drive2Gateways = ::testing::Types<CGatewayDrive2ToKora4, CGatewayDrive2ToQuel>;
// Every test below runs once for each gateway class, so Quel has to meet the same expectations as
// Kora4.
TYPED_TEST_SUITE(GatewayDrive2ToKora4Test, Drive2Gateways);

TYPED_TEST(GatewayDrive2ToKora4Test, ServesTheDriveLevelUnderItsOwnTraceLines)
{
    CCommand_KMX_CanOpen command(kGetObject);
    this->SetInput(command, 0, uint16_t{0x1018});
    this->SetInput(command, 1, uint8_t{2});
    this->SetInput(command, 2, uint32_t{4});
    // The second run reuses the same command object, so results and trace lines must not depend on
    // it being fresh.
    for (int run = 0; run < 2; ++run)
    {
        const std::string output = this->RunTracedToSuccess(command);
        // Subindex 2 of the identity object 0x1018 arrives in return value 0, and the number of
        // bytes read in return value 1.
        EXPECT_EQ(this->template Return<uint32_t>(command, 0), 0x04020001u);
        EXPECT_EQ(this->template Return<uint32_t>(command, 1), 4u);
        // The class name stays CGatewayDrive2ToKora4 for the Quel gateway too. The last argument
        // names the level below, which must not leave lines of its own.
        ExpectOneTracePair(output, "Cmd;IN;Idle;CGatewayDrive2ToKora4;GetObject",
                           "Cmd;OUT;OK;CGatewayDrive2ToKora4;GetObject", {"CGatewayDriveToKora4"});
    }
}

TYPED_TEST(GatewayDrive2ToKora4Test, ReadsTheVendorIdButLeavesTheEtherCatCommandsToTheDrive3Level)
{
    CCommand_KMX_Scanning readVendorId(kReadVendorId);
    EXPECT_EQ(this->Run(this->m_gateway, readVendorId), 1);
    EXPECT_EQ(readVendorId.GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(this->template Return<uint32_t>(readVendorId, 0), kSimulatedVendorId);

    CCommand_KMX_EtherCat etherCatVendorId(kEtherCatReadVendorId);
    // The same vendor id is asked for through the EtherCAT command, which this level does not
    // serve: Execute gives 0 and the command carries the error code.
    EXPECT_EQ(this->Run(this->m_gateway, etherCatVendorId), 0);
    EXPECT_EQ(etherCatVendorId.GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(this->ErrorCodeOf(etherCatVendorId), ErrorCode::kFunctionNotSupported);
}
