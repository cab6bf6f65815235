// The simulated Kora3 drive reached through the KMX manager on "DRIVE 3", "CONTROLLER" and "AXIS"
// over "ZELTO SERIAL V2" / "RS232": objects of any size, identity, the state machine, a Drive 2
// command and the two EtherCAT ids that no level serves.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/family_gateways/KmxRouteFixture.h"
#include "tests/family_gateways/kora3/Kora3TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>

namespace
{
using namespace Kora3Test;
using namespace KmxCommandId;

class Kora3ThroughKmxManagerTest : public CKmxRouteTest
{
protected:
    void SetUp() override { StartOnSerialPort(SimulatorModelText("kora3.sim")); }
};

TEST_P(Kora3ThroughKmxManagerTest, ObjectsIdentityStatesAndTheUnservedIds)
{
    std::vector<uint8_t> data(300);
    // The bytes run 7, 8, up to 255 and then wrap to 0 at position 249, ending with 50 at position
    // 299. Neighbouring segments therefore differ, and a lost, repeated or swapped one shows up in
    // the comparison below.
    std::iota(data.begin(), data.end(), uint8_t{7});
    auto write = MakeKmxCommand(CanOpen::kSetObject);
    SetInput(*write, 0, uint16_t{0x2201});
    SetInput(*write, 1, uint8_t{0});
    write->SetParameterData(2, data.data(), static_cast<uint32_t>(data.size()));
    SetInput(*write, 3, static_cast<uint32_t>(data.size()));
    // This command is built by hand because its data is a raw buffer of 300 bytes. Input 3 has to
    // carry the same length as the buffer in input 2.
    m_manager->ExecuteCommand(write.get(), m_handle, 0);
    // An assertion that ends the test, since the read below could not return the pattern after a
    // failed write.
    ASSERT_EQ(write->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*write);
    const auto read = Run(CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{300});
    EXPECT_EQ(ReturnBytes(*read, 0), data);

    EXPECT_EQ(Return<uint32_t>(*Run(Scanning::kReadVendorId), 0), 0xFBu);
    const auto enable = Run(StateMachine::kSetEnableState);
    EXPECT_EQ(enable->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*enable);
    // Asks the drive for its state, so that a successful answer to the enable command alone is not
    // enough.
    EXPECT_EQ(Return<uint32_t>(*Run(StateMachine::kGetEnableState), 0), 1u);
    EXPECT_EQ(Run(DataRecorder::kStopRecorder)->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint16_t>(*Run(EtherCat::kReadHardwareVersion), 0), 0x6220);
    // Each id must come back as Failed with the error code set. The checks do not stop at the
    // first mismatch, and the printed hex id tells which command was answered differently.
    for (uint32_t id : {EtherCat::kGetEsmState, EtherCat::kReadVendorId, DataRecorder::kActiveChannel})
    {
        const auto command = Run(id);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed) << std::hex << id;
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported) << std::hex << id;
    }
}

// The whole body runs three times, once for each device name, with the same second field "KORA3".
INSTANTIATE_TEST_SUITE_P(Kinds, Kora3ThroughKmxManagerTest,
                         ::testing::Values(SKmxRoute{"DRIVE 3", "KORA3"}, SKmxRoute{"CONTROLLER", "KORA3"},
                                           SKmxRoute{"AXIS", "KORA3"}),
                         KmxRouteName);
}
