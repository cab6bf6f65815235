/*
 * Builds device layer commands from an id, writes their inputs by index and compares what the
 * objects then report. No device takes part: results are set by hand, or Execute runs with a plain
 * CGateway. Definitions are compared as text through the catalogue helpers, so a wrong name, type
 * or flag shows up as a readable difference. Ownership matters in these tests, since a clone must
 * share no storage with its source and a gateway is lent to a command by pointer.
 */
#include "core/command/Command_PS.h"
#include "core/gateway/Gateway.h"
#include "device/Command_DCS_Kora4.h"
#include "device/Command_DCS_Lumo.h"
#include "device/Command_DCS_Prax.h"
#include "device/Command_DCS_Soriv.h"
#include "tests/device/DcsCatalogueCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <typeinfo>

TEST(DcsCommand, SetNameAndIdGivesTheDeviceLayer)
{
    // Both commands get the same name and id, so the layer is the one property in which they may
    // differ.
    CCommand_DCS device;
    device.SetNameAndId("ReadObject", 0x70010);
    CCommand_PS protocol;
    protocol.SetNameAndId("ReadObject", 0x70010);
    EXPECT_EQ(device.GetLayer(), Layer::Device);
    EXPECT_EQ(protocol.GetLayer(), Layer::Protocol);
    EXPECT_EQ(device.GetName(), protocol.GetName());
    EXPECT_EQ(device.GetCommandId(), protocol.GetCommandId());

    // A reset must not take the command out of its layer, hence the expectation of an empty
    // command that still reports Device.
    device.ResetCommand();
    commandtest::ExpectEmpty(device, Layer::Device);
}

TEST(DcsCommand, CloneOfAnExecutedCommandIsAnIndependentCopyOfItsClass)
{
    // The source gets an input, a return value, a layer parameter, a lock owner and an error, so
    // that a member forgotten by Clone shows up below.
    CCommand_DCS_Lumo source(0x10010);
    const uint16_t index = 0x6064;
    ASSERT_TRUE(source.SetParameterData(1, &index, sizeof(index)));
    const uint8_t data[] = {0x11, 0x22, 0x33};
    ASSERT_TRUE(source.SetReturnParameterData(1, data, sizeof(data)));
    auto layerSet = std::make_unique<CLayerParameterSet>();
    layerSet->SetLayer(Layer::Device);
    const uint8_t nodeId = 5;
    ASSERT_TRUE(layerSet->AddEntry("NodeId", &nodeId, sizeof(nodeId)));
    ASSERT_TRUE(layerSet->SetValue("NodeId", &nodeId, sizeof(nodeId)));
    CLayerParameterStack stack;
    stack.AddLayerParameterSet(std::move(layerSet));
    stack.SetLockOwner(42);
    source.SetLayerParameterStack(stack);
    CErrorInfo error;
    error.SetError(0x06020000);
    // A result of 0 together with an error puts the command into the Failed status, which the
    // clone has to carry along with the code.
    source.SetResult(0, &error);

    const std::unique_ptr<CCommand_DCS> clone = source.Clone();
    ASSERT_NE(clone, nullptr);
    // typeid on the dereferenced pointer gives the dynamic type, so a Clone that made a plain
    // CCommand_DCS would fail here.
    EXPECT_EQ(typeid(*clone), typeid(CCommand_DCS_Lumo));
    EXPECT_EQ(clone->GetName(), "ReadObject");
    EXPECT_EQ(clone->GetCommandId(), 0x10010u);
    EXPECT_EQ(clone->GetStatus(), CommandStatus::Failed);
    uint32_t code = 0;
    EXPECT_TRUE(clone->GetErrorCode(&code));
    EXPECT_EQ(code, 0x06020000u);
    EXPECT_EQ(dcstest::DescribeInputs(*clone), dcstest::DescribeInputs(source));
    EXPECT_EQ(clone->GetReturnParameterLength(1), 3u);
    uint8_t clonedNode = 0;
    EXPECT_TRUE(clone->GetLayerParameter(Layer::Device, "NodeId", &clonedNode, sizeof(clonedNode), nullptr));
    EXPECT_EQ(clonedNode, 5);
    EXPECT_EQ(clone->GetLayerParameterStack()->GetLockOwner(), 42u);

    // Writes to the clone and reads from the source: with shared storage the source would now
    // answer 0x1000 instead of 0x6064.
    const uint16_t otherIndex = 0x1000;
    ASSERT_TRUE(clone->SetParameterData(1, &otherIndex, sizeof(otherIndex)));
    uint16_t readBack = 0;
    ASSERT_TRUE(source.GetParameterData(1, &readBack, sizeof(readBack)));
    EXPECT_EQ(readBack, 0x6064);
}

TEST(DcsCommand, HiddenInputsTakeValuesLikePlainOnes)
{
    CCommand_DCS_Kora4 readObject(0x70010);
    // The flags are asserted first, because the test would prove nothing if input 2 became a
    // visible one.
    const CParameter* dataSize = readObject.GetParameterInfo()->FindParameter(2);
    ASSERT_NE(dataSize, nullptr);
    ASSERT_EQ(dataSize->GetVisible(), 0);
    ASSERT_EQ(dataSize->GetEditable(), 0);
    const uint32_t size = 300;
    EXPECT_TRUE(readObject.SetParameterData(2, &size, sizeof(size)));
    uint32_t readBack = 0;
    EXPECT_TRUE(readObject.GetParameterData(2, &readBack, sizeof(readBack)));
    EXPECT_EQ(readBack, 300u);
    // An index that the command does not define changes nothing.
    EXPECT_FALSE(readObject.SetParameterData(3, &size, sizeof(size)));
    EXPECT_EQ(readObject.GetParameterCount(), 3);
}

TEST(DcsCommand, AnUnknownIdEndsUnsupportedWhenExecuted)
{
    CCommand_DCS_Kora4 command(0x20010);
    commandtest::ExpectEmpty(command, Layer::Device);
    // A gateway that handles nothing leaves the status alone.
    CGateway gateway;
    command.SetGateway(&gateway);
    // The gateway sets no status, so the Failed status and the code 0x10000010 must come from
    // Execute itself.
    command.Execute(nullptr, 0, 0);
    // The gateway is declared after the command and destroyed before it, so the pointer is taken
    // back first.
    command.SetGateway(nullptr);
    EXPECT_EQ(command.GetStatus(), CommandStatus::Failed);
    uint32_t code = 0;
    EXPECT_TRUE(command.GetErrorCode(&code));
    EXPECT_EQ(code, 0x10000010u);
}

// A Prax command given another id holds exactly the new definition, not the new one laid over the
// old one; an id the catalogue does not hold leaves the command as it was.
TEST(DcsCommand, PraxInitCommandReplacesTheDefinition)
{
    // The ids are chosen so that the lists shrink: four inputs become two, then five return values
    // become none. Anything left over would raise a count.
    CCommand_DCS_Prax command(0x40015);
    ASSERT_EQ(command.GetParameterCount(), 4);
    ASSERT_TRUE(command.InitCommand(0x40014));
    EXPECT_EQ(dcstest::DescribeInputs(command), "0 controlByte:UInt8, 1 dummyByte:UInt8");
    EXPECT_EQ(command.GetReturnParameterCount(), 5);

    ASSERT_TRUE(command.InitCommand(0x40016));
    EXPECT_EQ(command.GetReturnParameterCount(), 0);

    EXPECT_FALSE(command.InitCommand(0x4000E));
    EXPECT_EQ(command.GetName(), "AbortSegmentedTransfer");
    EXPECT_EQ(command.GetParameterCount(), 4);
}

TEST(DcsCommand, FilePasswordsStayOutOfTraceLines)
{
    // The name is expected byte by byte, 'a', '.', 'b' as 0x61 0x2E 0x62, which shows that the
    // mask covers the password and leaves other inputs readable.
    CCommand_DCS_Kora4 readFile(0x70070);
    const uint32_t password = 0x12345678;
    ASSERT_TRUE(readFile.SetParameterData(0, &password, sizeof(password)));
    const uint8_t name[] = {'a', '.', 'b'};
    ASSERT_TRUE(readFile.SetParameterData(1, name, sizeof(name)));
    CStdStr line;
    readFile.GetTraceText(line, "CGatewayKora4ToZeltoSerialV2", 0);
    EXPECT_EQ(line, "Cmd;IN;Idle;CGatewayKora4ToZeltoSerialV2;ReadFile;password;****;filename;0x61 0x2E 0x62");
    // A clone keeps the mask; the gateways still read the value.
    const std::unique_ptr<CCommand_DCS> clone = readFile.Clone();
    clone->GetTraceText(line, "T", 1);
    EXPECT_EQ(line.find("12345678"), std::string::npos);
    uint32_t readBack = 0;
    EXPECT_TRUE(clone->GetParameterData(0, &readBack, sizeof(readBack)));
    EXPECT_EQ(readBack, password);
}
