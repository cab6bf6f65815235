// The gateway chain of the Kora4 and Quel families, class by class and without a device: each
// class's identity and error producer, its clone, the commands each level adds to the ones below,
// and the refusal of a command of another layer.
#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "device/Command_DCS_Kora4.h"
#include "family_gateways/kora4/GatewayDrive2ToKora4.h"
#include "family_gateways/kora4/GatewayDrive2ToQuel.h"
#include "kmx/Command_KMX_EtherCat.h"
#include "kmx/Command_KMX_OperationMode.h"
#include "kmx/gateways/GatewayAxisToKora4.h"
#include "kmx/gateways/GatewayControllerToKora4.h"
#include "kmx/gateways/GatewayDrive3ToKora4.h"
#include "kmx/gateways/GatewayDrive3ToQuel.h"
#include "tests/support/KmxTraceLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>

namespace
{
// The EtherCat commands of the Drive 3 level, and commands of the Drive level and of no level.
constexpr uint32_t kEtherCatIds[] = {0x60001, 0x60002, 0x60011, 0x60012, 0x60013, 0x60014,
                                     0x60015, 0x60021, 0x60022, 0x60023, 0x60024, 0x60025};
using KmxCommandId::Scanning::kReadVendorId;
using KmxCommandId::CanOpen::kLoad;
using KmxCommandId::OperationMode::kSetVelocityMust;

// Decides what a row expects of the EtherCat ids: a Drive2 row must refuse all of them, a Drive3
// row must take all of them. The Controller and Axis rows carry Drive3 because those classes
// derive from the Drive 3 gateway.
enum class ELevel
{
    Drive2,
    Drive3,
};

struct SGatewayClass
{
    // Becomes the last part of the test name through ClassName, so it has to be unique among the
    // rows and hold only letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // A factory rather than an instance, so that each test starts from a fresh gateway and cannot
    // see parameters or error handling changed by another.
    std::function<std::unique_ptr<CGateway>()> make;
    // The class's type, told apart from its base's.
    const std::type_info& type;
    // Expected producer name, which need not match the class: both Quel rows expect the name of
    // their Kora4 counterpart.
    const char* producerName;
    ELevel level;
};

template <class TGateway>
std::function<std::unique_ptr<CGateway>()> Maker()
{
    return [] { return std::make_unique<TGateway>(); };
}

const SGatewayClass kClasses[] = {
    {"Drive2ToKora4", Maker<CGatewayDrive2ToKora4>(), typeid(CGatewayDrive2ToKora4), "GatewayDrive2ToKora4",
     ELevel::Drive2},
    {"Drive2ToQuel", Maker<CGatewayDrive2ToQuel>(), typeid(CGatewayDrive2ToQuel), "GatewayDrive2ToKora4",
     ELevel::Drive2},
    {"Drive3ToKora4", Maker<CGatewayDrive3ToKora4>(), typeid(CGatewayDrive3ToKora4), "GatewayDrive3ToKora4",
     ELevel::Drive3},
    {"Drive3ToQuel", Maker<CGatewayDrive3ToQuel>(), typeid(CGatewayDrive3ToQuel), "GatewayDrive3ToKora4",
     ELevel::Drive3},
    {"ControllerToKora4", Maker<CGatewayControllerToKora4>(), typeid(CGatewayControllerToKora4),
     "GatewayControllerToKora4", ELevel::Drive3},
    {"AxisToKora4", Maker<CGatewayAxisToKora4>(), typeid(CGatewayAxisToKora4), "GatewayAxisToKora4",
     ELevel::Drive3},
};

// Yields 0 when the command writes no code, because the local starts at 0.
uint32_t ErrorCodeOf(const CCommandRoot& command)
{
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}

// Runs the command as the support probe of a command description does: on the gateway, with no
// layer below. Answers whether some level of the gateway took it.
bool IsServed(CGateway& gateway, CCommandRoot& command)
{
    // The gateway must be attached before Execute, which gets no manager and no handle here, and
    // is detached afterwards so that the command keeps no pointer to a gateway it may outlive.
    command.SetGateway(&gateway);
    command.Execute(nullptr, 0, 0);
    command.SetGateway(nullptr);
    // Being served does not mean success. A command that a level took and then failed for want of
    // a device still counts, for example kSetVelocityMust, which ends with kInternal; only
    // kFunctionNotSupported means that no level knew the id.
    return ErrorCodeOf(command) != ErrorCode::kFunctionNotSupported;
}

class Kora4GatewayChainTest : public ::testing::TestWithParam<SGatewayClass>
{
};

std::string ClassName(const ::testing::TestParamInfo<SGatewayClass>& info)
{
    return info.param.name;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SGatewayClass. Without it a failing test would print the row as raw bytes.
void PrintTo(const SGatewayClass& row, std::ostream* stream)
{
    *stream << row.name;
}
}

TEST_P(Kora4GatewayChainTest, HasItsOwnClassAndTheProducerOfItsRow)
{
    const SGatewayClass& row = GetParam();
    const std::unique_ptr<CGateway> gateway = row.make();
    // Dereferencing the pointer makes typeid report the dynamic type, and the match is exact: a
    // Quel gateway would pass a dynamic_cast to its Kora4 base but not this comparison.
    EXPECT_EQ(typeid(*gateway), row.type);
    EXPECT_EQ(gateway->GetUpperLayer(), Layer::Application);
    EXPECT_EQ(gateway->GetLowerLayer(), Layer::Device);
    CStdStr producer;
    ASSERT_TRUE(gateway->GetProducerName(producer));
    EXPECT_EQ(producer, row.producerName);

    // InitErrorHandling stamps the same producer again, and an error the gateway raises itself
    // carries it: a write without a device to write to.
    ASSERT_TRUE(gateway->InitErrorHandling());
    CCommand_KMX_OperationMode command(kSetVelocityMust);
    EXPECT_TRUE(IsServed(*gateway, command));
    EXPECT_EQ(command.GetStatus(), CommandStatus::Failed);
    ASSERT_EQ(ErrorCodeOf(command), ErrorCode::kInternal);
    // Stops the test before the next line dereferences the producer.
    ASSERT_NE(command.GetResultErrorInfo()->GetProducer(), nullptr);
    EXPECT_EQ(command.GetResultErrorInfo()->GetProducer()->GetProducerName(), row.producerName);

    // Has to come last: once error handling is deleted, InitErrorHandling is expected to return
    // false, so the gateway is of no more use for the checks above.
    gateway->DeleteErrorHandling();
    EXPECT_FALSE(gateway->InitErrorHandling());
}

TEST_P(Kora4GatewayChainTest, ACloneIsOfTheSameClassWithTheSameLayersAndSettings)
{
    const SGatewayClass& row = GetParam();
    const std::unique_ptr<CGateway> gateway = row.make();
    // The entry is added with 3 and then set to 2, so the two can be told apart: a clone that took
    // over only the value given to AddEntry would return 3 and fail the check against setAxisId.
    const uint16_t axisId = 3;
    ASSERT_TRUE(gateway->GetParameterSet()->AddEntry("AxisId", &axisId, sizeof(axisId)));
    const uint16_t setAxisId = 2;
    ASSERT_TRUE(gateway->GetParameterSet()->SetValue("AxisId", &setAxisId, sizeof(setAxisId)));

    const std::unique_ptr<CGateway> clone = gateway->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(typeid(*clone), row.type);
    EXPECT_EQ(clone->GetUpperLayer(), gateway->GetUpperLayer());
    EXPECT_EQ(clone->GetLowerLayer(), gateway->GetLowerLayer());
    ASSERT_NE(clone->GetParameterSet(), nullptr);
    EXPECT_TRUE(clone->GetParameterSet()->IsEqual(*gateway->GetParameterSet()));
    uint16_t clonedAxisId = 0;
    EXPECT_TRUE(clone->GetParameterSet()->GetValue("AxisId", &clonedAxisId, sizeof(clonedAxisId)));
    EXPECT_EQ(clonedAxisId, setAxisId);
    CStdStr producer;
    ASSERT_TRUE(clone->GetProducerName(producer));
    EXPECT_EQ(producer, row.producerName);

    // The clone's recorder channels are its own, as fresh as a new gateway's.
    auto* kora4Clone = dynamic_cast<CGatewayKMXtoDCS*>(clone.get());
    ASSERT_NE(kora4Clone, nullptr);
    ASSERT_NE(kora4Clone->GetRecorderChannelObjects(), nullptr);
    // Compares addresses, so a clone sharing the channel object of its source would fail even if
    // the contents were equal.
    EXPECT_NE(kora4Clone->GetRecorderChannelObjects(),
              dynamic_cast<CGatewayKMXtoDCS&>(*gateway).GetRecorderChannelObjects());
    EXPECT_EQ(kora4Clone->GetRecorderChannelObjects()->GetNbOfActiveChannels(), 0);
}

TEST_P(Kora4GatewayChainTest, EachLevelAddsItsCommandsToTheOnesBelow)
{
    const SGatewayClass& row = GetParam();
    const std::unique_ptr<CGateway> gateway = row.make();
    for (uint32_t id : kEtherCatIds)
    {
        // A new command for each id, because an executed command is no longer Idle and carries the
        // error code of its run.
        CCommand_KMX_EtherCat command(id);
        EXPECT_EQ(IsServed(*gateway, command), row.level == ELevel::Drive3) << std::hex << id;
    }
    CCommand_KMX_Scanning readVendorId(kReadVendorId);
    EXPECT_TRUE(IsServed(*gateway, readVendorId));
    CCommand_KMX_CanOpen load(kLoad);
    // No level takes this id, so it is refused on Drive2 and Drive3 rows alike, and the refusal
    // also leaves the command Failed.
    EXPECT_FALSE(IsServed(*gateway, load));
    EXPECT_EQ(load.GetStatus(), CommandStatus::Failed);
}

TEST_P(Kora4GatewayChainTest, RefusesACommandOfAnotherLayerWithoutATraceLine)
{
    const std::unique_ptr<CGateway> gateway = GetParam().make();
    CCommand_DCS_Kora4 command(0x70010);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(gateway->ProcessCommand(&command, nullptr, 0, 0), 0);
    EXPECT_EQ(gateway->ProcessCommand(nullptr, nullptr, 0, 0), 0);
    const std::string output = ::testing::internal::GetCapturedStdout();
    // Still Idle, unlike the unsupported kLoad command, which ends as Failed: a command of another
    // layer is turned away before its state is touched.
    EXPECT_EQ(command.GetStatus(), CommandStatus::Idle);
    EXPECT_TRUE(KmxTraceLines(output, "IN").empty()) << output;
    EXPECT_TRUE(KmxTraceLines(output, "OUT").empty()) << output;
}

// Runs the four parameterised tests once for each of the six rows, 24 cases in all, so a new row
// in kClasses is covered without further code.
INSTANTIATE_TEST_SUITE_P(Classes, Kora4GatewayChainTest, ::testing::ValuesIn(kClasses), ClassName);

TEST(Kora4GatewayChainIdentityTest, QuelGatewaysAreKora4GatewaysOfAnotherClass)
{
    // Held through the base pointer so that the casts below are decided at run time from the
    // object's real class.
    const std::unique_ptr<CGateway> quelDrive2 = std::make_unique<CGatewayDrive2ToQuel>();
    const std::unique_ptr<CGateway> quelDrive3 = std::make_unique<CGatewayDrive3ToQuel>();
    EXPECT_NE(dynamic_cast<CGatewayDrive2ToKora4*>(quelDrive2.get()), nullptr);
    EXPECT_NE(dynamic_cast<CGatewayDrive3ToKora4*>(quelDrive3.get()), nullptr);

    const std::unique_ptr<CGateway> kora4Drive2 = std::make_unique<CGatewayDrive2ToKora4>();
    const std::unique_ptr<CGateway> kora4Drive3 = std::make_unique<CGatewayDrive3ToKora4>();
    EXPECT_EQ(dynamic_cast<CGatewayDrive2ToQuel*>(kora4Drive2.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CGatewayDrive3ToQuel*>(kora4Drive3.get()), nullptr);
    // The Drive 2 Quel gateway is no Drive 3 Quel gateway either, so belonging to the same family
    // does not raise its level.
    EXPECT_EQ(dynamic_cast<CGatewayDrive3ToQuel*>(quelDrive2.get()), nullptr);

    // The Controller and Axis gateways are Drive 3 gateways of Kora4, not of each other.
    const std::unique_ptr<CGateway> axis = std::make_unique<CGatewayAxisToKora4>();
    EXPECT_NE(dynamic_cast<CGatewayDrive3ToKora4*>(axis.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CGatewayControllerToKora4*>(axis.get()), nullptr);
}
