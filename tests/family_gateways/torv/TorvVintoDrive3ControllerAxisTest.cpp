// The Drive 2, Drive 3, Controller and Axis gateways of Torv and Vinto, class by class over a
// scripted device layer: class, clone, error producer, the chain of tables behind each and trace
// lines that name only the outermost level.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "device/Command_DCS_Torv.h"
#include "family_gateways/torv/GatewayAxisToTorv.h"
#include "family_gateways/torv/GatewayAxisToVinto.h"
#include "family_gateways/torv/GatewayControllerToTorv.h"
#include "family_gateways/torv/GatewayControllerToVinto.h"
#include "family_gateways/torv/GatewayDrive3ToTorv.h"
#include "family_gateways/torv/GatewayDrive3ToVinto.h"
#include "tests/family_gateways/GatewayChainChecks.h"
#include "tests/family_gateways/torv/VintoAndTorvTestCommands.h"
#include "tests/support/KmxTraceLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
using namespace KmxCommandId;
using namespace GatewayChain;

// One row of the parameter table: how to build a gateway class and what the tests expect of it.
struct SGatewayClass
{
    const char* name;
    // A factory and not an instance, so that each test starts with a gateway of its own and no
    // state carries over between tests.
    std::function<std::unique_ptr<CGateway>()> make;
    // The class name in the trace lines, the producer name, and whether it is a Vinto gateway.
    const char* traceName;
    // Kept apart from traceName because the two differ for the Controller and Axis rows.
    const char* producerName;
    bool vinto;
};

// Controller and Axis gateways trace under the Drive 3 class name but report errors under their
// own. For AxisToVinto the trace lines must hold CGatewayDrive3ToVinto, while its own error names
// GatewayAxisToVinto as producer.
const SGatewayClass kClasses[] = {
    {"Drive2ToTorv", Make<CGatewayDrive2ToTorv>, "CGatewayDrive2ToTorv", "GatewayDrive2ToTorv", false},
    {"Drive2ToVinto", Make<CGatewayDrive2ToVinto>, "CGatewayDrive2ToVinto", "GatewayDrive2ToVinto", true},
    {"Drive3ToTorv", Make<CGatewayDrive3ToTorv>, "CGatewayDrive3ToTorv", "GatewayDrive3ToTorv", false},
    {"Drive3ToVinto", Make<CGatewayDrive3ToVinto>, "CGatewayDrive3ToVinto", "GatewayDrive3ToVinto", true},
    {"ControllerToTorv", Make<CGatewayControllerToTorv>, "CGatewayDrive3ToTorv", "GatewayControllerToTorv", false},
    {"ControllerToVinto", Make<CGatewayControllerToVinto>, "CGatewayDrive3ToVinto", "GatewayControllerToVinto",
     true},
    {"AxisToTorv", Make<CGatewayAxisToTorv>, "CGatewayDrive3ToTorv", "GatewayAxisToTorv", false},
    {"AxisToVinto", Make<CGatewayAxisToVinto>, "CGatewayDrive3ToVinto", "GatewayAxisToVinto", true},
};

// Runs each test once per row of kClasses, with a new scripted layer every time, so values and the
// call journal start empty.
class TorvVintoGatewayChainTest : public ::testing::TestWithParam<SGatewayClass>
{
protected:
    // Runs the command with the standard output captured; answers the trace lines written.
    std::string RunTraced(CGateway& gateway, CCommandRoot& command, int* result)
    {
        // The flag and the capture must both be in place before the command runs, otherwise the
        // trace lines are lost. Fetching the text also ends the capture, which has to happen
        // before the next one starts, as GoogleTest allows one capture of a stream at a time.
        command.SetTraceFlag(1);
        ::testing::internal::CaptureStdout();
        *result = RunOnGateway(gateway, command, m_dcs);
        return ::testing::internal::GetCapturedStdout();
    }

    CVintoAndTorvScriptedDcs m_dcs;
};

}

TEST_P(TorvVintoGatewayChainTest, ACloneIsOfTheSameClassWithTheSameLayers)
{
    const std::unique_ptr<CGateway> gateway = GetParam().make();
    const std::unique_ptr<CGateway> clone = ExpectCloneOfTheClass(*gateway);
    // The clone is dereferenced next, so a null one has to end the test here.
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->InitErrorHandling());
}

TEST_P(TorvVintoGatewayChainTest, AnErrorOfItsOwnCarriesItsProducer)
{
    // Without a DCS manager the first transfer fails with the gateway's own internal error.
    const std::unique_ptr<CGateway> gateway = GetParam().make();
    CCommand_KMX_Configuration command(Configuration::kSetMaxFollowingError);
    ExpectOwnErrorNamesTheProducer(*gateway, command, GetParam().producerName);
}

TEST_P(TorvVintoGatewayChainTest, EachLevelServesItsTableAndTracesOnlyTheOutermostName)
{
    const std::unique_ptr<CGateway> gateway = GetParam().make();
    // The read further down must return exactly this value. The scripted layer stores it low byte
    // first, as 01 00 02 04.
    m_dcs.SetValue(0x1018, 2, 0x04020001, 4);
    m_dcs.SetValue(0x20C4, 1, 0x8000, 2);
    m_dcs.SetValue(0x30D3, 1, 77, 4);
    // Expected results of one command id, with a column for each family. A 1 means some table
    // behind the gateway served the id, a 0 that the search ran through the whole chain without a
    // match. The columns differ just for the averaged velocity.
    const struct
    {
        uint32_t id;
        int torvResult;
        int vintoResult;
    } cases[] = {
        {CanOpen::kGetObject, 1, 1},              // drive table
        {OperationMode::kGetIpmStatus, 1, 1},     // Drive 2 table
        {Motion::kGetVelocityIsAveraged, 1, 0},   // Torv drive table only
        {0x60001, 0, 0},                          // no table of the family
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << testCase.id);
        std::unique_ptr<CCommandRoot> command = MakeKmxCommand(testCase.id);
        // Every id gets the same three inputs. They are those of the object read: index 0x1018,
        // sub-index 2 and a size of 4 bytes.
        SetKmxInput(*command, 0, uint16_t{0x1018});
        SetKmxInput(*command, 1, uint8_t{2});
        SetKmxInput(*command, 2, uint32_t{4});
        int result = 0;
        const std::string output = RunTraced(*gateway, *command, &result);
        EXPECT_EQ(result, GetParam().vinto ? testCase.vintoResult : testCase.torvResult);
        EXPECT_EQ(command->GetStatus(), result != 0 ? CommandStatus::Successful : CommandStatus::Failed);
        if (result == 0)
        {
            // An id that no table knows must end as an unsupported function, not as a transfer
            // error from the device layer.
            EXPECT_EQ(KmxErrorCode(*command), ErrorCode::kFunctionNotSupported);
        }
        const auto in = KmxTraceLines(output, "IN");
        const auto out = KmxTraceLines(output, "OUT");
        // One line for entry and one for exit, however many levels the command passes through, and
        // also when it is refused. A level that traced itself as well would raise the count.
        ASSERT_EQ(in.size(), 1u) << output;
        ASSERT_EQ(out.size(), 1u) << output;
        // The semicolons on both sides make the name match as a whole field, so a longer class
        // name that merely contains it does not pass.
        EXPECT_NE(in[0].find(std::string(";") + GetParam().traceName + ";"), std::string::npos) << in[0];
        EXPECT_NE(out[0].find(std::string(";") + GetParam().traceName + ";"), std::string::npos) << out[0];
    }
    // The loop checks results but not returned data. This last read, on the same gateway and after
    // a refused id, shows that the value itself comes back.
    CCommand_KMX_CanOpen getObject(CanOpen::kGetObject);
    SetKmxInput(getObject, 0, uint16_t{0x1018});
    SetKmxInput(getObject, 1, uint8_t{2});
    SetKmxInput(getObject, 2, uint32_t{4});
    EXPECT_EQ(RunOnGateway(*gateway, getObject, m_dcs), 1);
    EXPECT_EQ(KmxReturn<uint32_t>(getObject, 0), 0x04020001u);
}

TEST_P(TorvVintoGatewayChainTest, RefusesACommandOfAnotherLayerWithoutATraceLine)
{
    const std::unique_ptr<CGateway> gateway = GetParam().make();
    // This id is the object read of the device layer, so the gateway meets a command of the wrong
    // layer, not an unknown number of its own.
    CCommand_DCS_Torv command(0x80010);
    command.SetTraceFlag(1);
    ::testing::internal::CaptureStdout();
    // ProcessCommand is called directly, without Execute, so the answer is the gateway's alone.
    // The refusal must come before the null manager is needed.
    EXPECT_EQ(gateway->ProcessCommand(&command, nullptr, 0, 0), 0);
    EXPECT_EQ(gateway->ProcessCommand(nullptr, nullptr, 0, 0), 0);
    const std::string output = ::testing::internal::GetCapturedStdout();
    // Still idle: the gateway must leave a command it does not accept untouched, without a result
    // or an error.
    EXPECT_EQ(command.GetStatus(), CommandStatus::Idle);
    EXPECT_TRUE(KmxTraceLines(output, "IN").empty()) << output;
}

// Eight rows and four tests make 32 runs, named after the rows.
INSTANTIATE_TEST_SUITE_P(Classes, TorvVintoGatewayChainTest, ::testing::ValuesIn(kClasses),
                         ClassName<SGatewayClass>);
