/*
 * Checks the command definitions of the interface layer, group by group. The first test builds
 * each command in a table through one common factory signature and compares name, id, layer and
 * parameter counts. The others look at parameter visibility, editability and type, and at ids a
 * group does not know. The constructor alone has to define a command from its id; InitCommand is
 * called by hand only to see whether an id is refused.
 */
#include "core/command/ParameterInfo.h"
#include "interface/Command_I_IPC.h"
#include "interface/Command_I_RS232.h"
#include "interface/Command_I_Socket.h"
#include "interface/Command_I_TwinCAT.h"
#include "interface/Command_I_USB.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct SCatalogueCase
{
    const char* group;
    // A function object lets rows of different command classes stand in one table and be built by
    // the same loop.
    std::function<std::unique_ptr<CCommand_I>(uint32_t)> make;
    uint32_t id;
    const char* name;
    int inputs;
    int returns;
};

// Gives each command class the same signature, returning the base type, so its instances can be
// stored in the table.
template <class TGroup>
std::unique_ptr<CCommand_I> Make(uint32_t id)
{
    return std::make_unique<TGroup>(id);
}

// No id occurs twice across the groups, so an id of one group is unknown to another; the last test
// builds on that.
const SCatalogueCase kCases[] = {
    {"RS232", Make<CCommand_I_RS232>, 1, "RS232 WriteData", 1, 1},
    {"RS232", Make<CCommand_I_RS232>, 2, "RS232 ReadData", 2, 1},
    {"USB", Make<CCommand_I_USB>, 0x00020001, "USB WriteData", 1, 1},
    {"USB", Make<CCommand_I_USB>, 0x00020002, "USB ReadData", 2, 1},
    {"USB", Make<CCommand_I_USB>, 0x00020010, "USB_Rescan", 0, 0},
    {"USB", Make<CCommand_I_USB>, 0x00020011, "USB_Reload", 2, 0},
    {"Socket", Make<CCommand_I_Socket>, 0x00040001, "writeSocketFrame", 2, 1},
    {"Socket", Make<CCommand_I_Socket>, 0x00040002, "readSocketFrame", 1, 2},
    {"TwinCAT", Make<CCommand_I_TwinCAT>, 0x00050001, "writeTwinCatFrame", 5, 1},
    {"TwinCAT", Make<CCommand_I_TwinCAT>, 0x00050002, "readTwinCatFrame", 4, 2},
    {"IPC", Make<CCommand_I_IPC>, 0x00060001, "IPC WriteData", 1, 1},
    {"IPC", Make<CCommand_I_IPC>, 0x00060002, "IPC ReadData", 1, 1},
};

// Inputs and return values are numbered separately, each from 0, hence two helpers. The result
// belongs to the command and must not be used after it.
const CParameterBase* Input(const CCommandRoot& command, int index)
{
    return command.GetParameterInfo()->FindParameter(index);
}

const CParameterBase* Return(const CCommandRoot& command, int index)
{
    return command.GetParameterInfo()->FindReturnParameter(index);
}
}

TEST(InterfaceCommandCatalogue, DefinesEveryCommandOfLayerOne)
{
    for (const SCatalogueCase& testCase : kCases)
    {
        std::unique_ptr<CCommand_I> command = testCase.make(testCase.id);
        EXPECT_EQ(command->GetName(), testCase.name) << testCase.group;
        EXPECT_EQ(command->GetCommandId(), testCase.id) << testCase.name;
        EXPECT_EQ(command->GetLayer(), Layer::Interface) << testCase.name;
        EXPECT_EQ(command->GetParameterCount(), testCase.inputs) << testCase.name;
        EXPECT_EQ(command->GetReturnParameterCount(), testCase.returns) << testCase.name;
    }
}

TEST(InterfaceCommandCatalogue, ByteTransfersHideTheirCounts)
{
    for (uint32_t id : {1u, 2u})
    {
        CCommand_I_RS232 command(id);
        // The roles swap with the direction: writing (id 1) takes the data and returns the count,
        // reading (id 2) takes the count and returns the data.
        const CParameterBase* count = id == 1 ? Return(command, 0) : Input(command, 0);
        const CParameterBase* data = id == 1 ? Input(command, 0) : Return(command, 0);
        ASSERT_NE(count, nullptr);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(count->GetVisible(), 0) << id;
        EXPECT_EQ(count->GetType(), ParameterType::UInt32);
        EXPECT_EQ(data->GetVisible(), 1) << id;
        EXPECT_EQ(data->GetType(), ParameterType::Void);
        // The data parameter has no fixed size; its length is 0 until bytes are put in.
        EXPECT_EQ(id == 1 ? command.GetParameterLength(0) : command.GetReturnParameterLength(0), 0u);
    }
    CCommand_I_IPC read(0x00060002);
    // The count of an IPC read is hidden but still editable, so the two properties have to be set
    // separately.
    EXPECT_EQ(Input(read, 0)->GetEditable(), 1);
    EXPECT_EQ(Input(read, 0)->GetVisible(), 0);
    CCommand_I_Socket socketWrite(0x00040001);
    EXPECT_EQ(Return(socketWrite, 0)->GetVisible(), 1);
    CCommand_I_TwinCAT twinCatRead(0x00050002);
    EXPECT_EQ(Input(twinCatRead, 0)->GetType(), ParameterType::UInt16);
    EXPECT_EQ(Return(twinCatRead, 1)->GetType(), ParameterType::Void);
}

TEST(InterfaceCommandCatalogue, UnknownIdsLeaveANamelessCommandOfLayerOne)
{
    // One past 0x00020011, the highest USB id in the table.
    CCommand_I_USB usb(0x00020012);
    EXPECT_FALSE(usb.InitCommand(0x00020012));
    EXPECT_EQ(usb.GetName(), "");
    EXPECT_EQ(usb.GetLayer(), Layer::Interface);
    CCommand_I_Socket socketCommand(0x00040003);
    // The id is valid for TwinCAT, but a group accepts only its own.
    EXPECT_FALSE(socketCommand.InitCommand(0x00050001));
    CCommand_I_TwinCAT twinCat(0x00040001);
    EXPECT_FALSE(twinCat.InitCommand(0x00040001));
    EXPECT_EQ(twinCat.GetParameterCount(), 0);
    CCommand_I_RS232 rs232(1);
    // The command was built with the valid id 1 and so had one input. The refused call must clear
    // that definition, leaving no parameters, and not keep the old one.
    EXPECT_FALSE(rs232.InitCommand(0x00020001));
    EXPECT_EQ(rs232.GetParameterCount(), 0);
}
