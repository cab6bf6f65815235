// The Drive 2, Drive 3, Controller and Axis gateways of Brel and Prax2, class by class over the
// scripted device layer: class and clone, error producer (Prax2 carries the Brel one), the drive
// table behind each level and trace lines that name only the outermost level.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/brel/GatewayAxisToPrax2.h"
#include "family_gateways/brel/GatewayControllerToPrax2.h"
#include "family_gateways/brel/GatewayDrive3ToPrax2.h"
#include "tests/family_gateways/GatewayChainChecks.h"
#include "tests/family_gateways/brel/BrelTestSupport.h"
#include "tests/support/KmxTraceLog.h"

#include <functional>

namespace
{
using namespace KmxCommandId;
using namespace TorvTest;
using namespace GatewayChain;

// One row of the parameter table: a factory, so that each test builds its own gateway, and the
// names expected in its trace lines and its errors.
struct SGatewayClass
{
    const char* name;
    std::function<std::unique_ptr<CGateway>()> make;
    const char* traceName;
    const char* producerName;
};

// Trace name and producer name are separate expectations. The Prax2 rows expect the same pair as
// their Brel counterparts, while the Controller and Axis rows trace as CGatewayDrive3ToBrel yet
// name their own producer in errors.
const SGatewayClass kClasses[] = {
    {"Drive2ToBrel", Make<CGatewayDrive2ToBrel>, "CGatewayDrive2ToBrel", "GatewayDrive2ToBrel"},
    {"Drive2ToPrax2", Make<CGatewayDrive2ToPrax2>, "CGatewayDrive2ToBrel", "GatewayDrive2ToBrel"},
    {"Drive3ToBrel", Make<CGatewayDrive3ToBrel>, "CGatewayDrive3ToBrel", "GatewayDrive3ToBrel"},
    {"Drive3ToPrax2", Make<CGatewayDrive3ToPrax2>, "CGatewayDrive3ToBrel", "GatewayDrive3ToBrel"},
    {"ControllerToBrel", Make<CGatewayControllerToBrel>, "CGatewayDrive3ToBrel", "GatewayControllerToBrel"},
    {"ControllerToPrax2", Make<CGatewayControllerToPrax2>, "CGatewayDrive3ToBrel", "GatewayControllerToBrel"},
    {"AxisToBrel", Make<CGatewayAxisToBrel>, "CGatewayDrive3ToBrel", "GatewayAxisToBrel"},
    {"AxisToPrax2", Make<CGatewayAxisToPrax2>, "CGatewayDrive3ToBrel", "GatewayAxisToBrel"},
};

class BrelGatewayChainTest : public ::testing::TestWithParam<SGatewayClass>
{
protected:
    int RunOn(CGateway& gateway, CCommandRoot& command)
    {
        command.SetGateway(&gateway);
        // The scripted layer stands in for the manager, so the command is answered from its
        // dictionary under its fixed handle.
        const int result = command.Execute(&m_dcs, CScriptedTorvDcs::kHandle, 0);
        command.SetGateway(nullptr);
        return result;
    }

    CScriptedTorvDcs m_dcs;
};

}

TEST_P(BrelGatewayChainTest, CloneKeepsTheClassAndOwnErrorsNameTheProducer)
{
    const std::unique_ptr<CGateway> gateway = GetParam().make();
    ASSERT_NE(ExpectCloneOfTheClass(*gateway), nullptr);
    CCommand_KMX_Scanning command(Scanning::kReadVendorId);
    ExpectOwnErrorNamesTheProducer(*gateway, command, GetParam().producerName);
}

TEST_P(BrelGatewayChainTest, EveryLevelHandsToTheDriveTableAndOnlyTheOutermostTraces)
{
    const std::unique_ptr<CGateway> gateway = GetParam().make();
    // The vendor id read needs this object in the dictionary; SetValue keeps it as the four bytes
    // FB 00 00 00.
    m_dcs.SetValue<uint32_t>(0x1018, 1, 0xFB);
    // One command that must succeed (1) and one that must fail (0) as not supported, both run on
    // the same gateway.
    for (const auto& [id, expected] : {std::pair<uint32_t, int>{Scanning::kReadVendorId, 1},
                                       {StateMachine::kGetQuickStopState, 0}})
    {
        SCOPED_TRACE(id);
        auto command = MakeKmxCommand(id);
        command->SetTraceFlag(1);
        ::testing::internal::CaptureStdout();
        const int result = RunOn(*gateway, *command);
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, expected);
        if (expected == 0)
        {
            EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported);
        }
        // A gateway that hands the command on to an inner level must still leave exactly one IN
        // line; a second one would mean that an inner level traced too. The rule holds for the
        // refused command as well.
        const auto in = KmxTraceLines(output, "IN");
        ASSERT_EQ(in.size(), 1u) << output;
        // The semicolons on both sides make this a match of the whole field, so a longer class
        // name that merely contains the expected one does not pass.
        EXPECT_NE(in[0].find(std::string(";") + GetParam().traceName + ";"), std::string::npos) << in[0];
    }
    // Neither command may have changed the object.
    EXPECT_EQ(m_dcs.ValueOf(0x1018, 1), 0xFBu);
}

// Eight rows through two tests give sixteen cases.
INSTANTIATE_TEST_SUITE_P(Classes, BrelGatewayChainTest, ::testing::ValuesIn(kClasses),
                         ClassName<SGatewayClass>);
