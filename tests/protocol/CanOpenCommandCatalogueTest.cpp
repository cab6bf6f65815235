// The "CANopen" protocol-stack commands as a table: names, parameters by index with type, the
// hidden ones, the buffers' element counts and the defaults; unknown ids and redefinitions.
#include "core/command/ParameterInfo.h"
#include "protocol/Command_PS_CANopen.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// "index name:type", then " hidden" when not visible, "[count]" for a count other than 1 and
// "=value" (little-endian) for a non-zero value; a buffer that holds bytes shows " not empty".
std::string Describe(const CParameterBase& parameter)
{
    // The type appears as its number, so a change to the values of the type enumeration shows up
    // as a mismatch in the table.
    std::string text = std::to_string(parameter.GetIndex()) + " " + std::string(parameter.GetName()) + ":" +
                       std::to_string(parameter.GetType());
    if (parameter.GetVisible() == 0)
    {
        text += " hidden";
    }
    if (parameter.GetElementCount() != 1)
    {
        text += "[" + std::to_string(parameter.GetElementCount()) + "]";
    }
    // Buffers leave here, before the value is read as a number; only whether they hold bytes
    // matters, since a fresh command should have none in them.
    if (parameter.GetType() == ParameterType::Void)
    {
        return parameter.GetValueLength() != 0 ? text + " not empty" : text;
    }
    uint64_t value = 0;
    // Runs from the last byte down, so the first byte ends up lowest: the bytes 0x64 0x00 give
    // 0x0064, shown as "=100". The test comes before the decrement, which lets the unsigned
    // counter stop at 0 and skips a parameter without bytes.
    for (uint32_t i = parameter.GetValueLength(); i-- > 0;)
    {
        value = value << 8 | parameter.GetValueData()[i];
    }
    return value != 0 ? text + "=" + std::to_string(value) : text;
}

// Joins the descriptions by position with "; ", so one string comparison covers the number, order
// and properties of the parameters. The flag selects the return parameters instead of the inputs.
std::string DescribeAll(const CCommandRoot& command, bool returns)
{
    std::string text;
    const CParameterInfo& info = *command.GetParameterInfo();
    const int count = returns ? command.GetReturnParameterCount() : command.GetParameterCount();
    for (int position = 0; position < count; ++position)
    {
        // The cast to the base class gives both branches of the conditional one pointer type.
        const CParameterBase* parameter = returns ? static_cast<const CParameterBase*>(info.FindReturnParameter(position))
                                                  : info.FindParameter(position);
        // A position below the count that has no parameter becomes "missing", so the comparison
        // fails with a readable text instead of a null dereference.
        text += (text.empty() ? "" : "; ") + (parameter != nullptr ? Describe(*parameter) : std::string("missing"));
    }
    return text;
}

// One expected command. Both parameter texts must match the output of DescribeAll character for
// character, including spaces and the order of the suffixes: hidden, count, value.
struct SCatalogueRow
{
    uint32_t id;
    const char* name;
    const char* inputs;
    const char* returns;
};

// Types: 1 Bool, 5 UInt8, 6 UInt16, 7 UInt32, 10 Void.
const SCatalogueRow kCatalogue[] = {
    {1, "Initiate SDO Download",
     "0 cobId Client->Server:7; 1 cobId Server->Client:7 hidden; 2 expeditedTransfer:1=1; 3 sizeIndicated:1; "
     "4 nonValidNbOfBytes:5; 5 index:6; 6 subIndex:5; 7 data:10[4]",
     "0 cobId Server->Client:7; 1 index:6 hidden; 2 subIndex:5 hidden; 3 abortCode:7"},
    {2, "Download SDO Segment",
     "0 cobId Client->Server:7; 1 cobId Server->Client:7 hidden; 2 toggle:1=1; 3 nonValidNbOfBytes:5; "
     "4 noMoreSegments:1; 5 segData:10[7]",
     "0 cobId Server->Client:7; 1 toggle:1=1; 2 abortCode:7"},
    {3, "Initiate SDO Upload", "0 cobId Client->Server:7; 1 cobId Server->Client:7 hidden; 2 index:6; 3 subIndex:5",
     "0 cobId Server->Client:7; 1 expeditedTransfer:1=1; 2 sizeIndicated:1; 3 nonValidNbOfBytes:5; 4 index:6 hidden; "
     "5 subIndex:5 hidden; 6 data:10[4]; 7 abortCode:7"},
    {4, "Upload SDO Segment", "0 cobId Client->Server:7; 1 cobId Server->Client:7 hidden; 2 toggle:1=1",
     "0 cob-Id Server->Client:7; 1 toggle:1=1; 2 nonValidNbOfBytes:5; 3 noMoreSegments:1; 4 segData:10[7]; "
     "5 abortCode:7"},
    {5, "Abort SDO Transfer", "0 cobId Client->Server:7; 1 index:6; 2 subIndex:5; 3 abortCode:7", ""},
    {6, "Network Indication",
     "0 cobId Client->Server:7; 1 cobId Server->Client:7 hidden; 2 targetNetworkId:6; 3 targetNodeId:5",
     "0 cobId Server->Client:7; 1 targetNetworkId:6; 2 targetNodeId:5; 3 abortCode:7"},
    {16, "Send NMT Service", "0 commandSpecifier:5; 1 nodeId:5", ""},
    {32, "Send CAN Frame", "0 cobId:7; 1 length:5; 2 data:10", ""},
    {33, "Request CAN Frame", "0 cobId:7; 1 length:5", "0 data:10"},
    {34, "Read CAN Frame", "0 cobId:7; 1 length:5; 2 timeout:7", "0 data:10"},
    {48, "Send LSS Frame", "0 data:10", ""},
    {49, "Read LSS Frame", "0 timeout:6=100", "0 data:10"},
    {64, "Cleanup Communication", "0 cleanupCanPassive:1", ""},
};
}

// Builds each command afresh from its id, so the values compared are the defaults and nothing set
// by an earlier row.
TEST(CanOpenCommandCatalogue, EveryCommandHasItsParametersFlagsAndDefaults)
{
    for (const SCatalogueRow& row : kCatalogue)
    {
        SCOPED_TRACE(row.name);
        CCommand_PS_CANopen command(row.id);
        EXPECT_EQ(command.GetCommandId(), row.id);
        EXPECT_EQ(command.GetName(), row.name);
        EXPECT_EQ(command.GetLayer(), Layer::Protocol);
        EXPECT_EQ(DescribeAll(command, false), row.inputs);
        EXPECT_EQ(DescribeAll(command, true), row.returns);
    }
}

TEST(CanOpenCommandCatalogue, HiddenParametersAreNotEditableReturnsAndEditableInputs)
{
    CCommand_PS_CANopen command(CCommand_PS_CANopen::kInitiateSdoDownload);
    // The info belongs to the command, so the command must outlive this reference.
    const CParameterInfo& info = *command.GetParameterInfo();
    // Input 1 and returns 1 and 2 are all hidden in the catalogue, yet only the input stays
    // editable: visibility alone does not decide it.
    EXPECT_EQ(info.FindParameter(1)->GetEditable(), 1);
    EXPECT_EQ(info.FindReturnParameter(1)->GetEditable(), 0);
    EXPECT_EQ(info.FindReturnParameter(2)->GetEditable(), 0);
    uint16_t timeout = 0;
    CCommand_PS_CANopen lss(CCommand_PS_CANopen::kReadLssFrame);
    // The variable has the width of the UInt16 parameter, and the length check below confirms
    // those 2 bytes.
    ASSERT_TRUE(lss.GetParameterData(0, &timeout, sizeof(timeout)));
    EXPECT_EQ(timeout, 100);
    EXPECT_EQ(lss.GetParameterLength(0), 2u);
}

TEST(CanOpenCommandCatalogue, UnknownIdsAndRedefinitionsLeaveNothingBehind)
{
    // One object takes every definition in turn: each replaces the one before, and an unknown id
    // leaves a command of layer 2 without name or parameters.
    CCommand_PS_CANopen command(CCommand_PS_CANopen::kInitiateSdoUpload);
    // 7, 17 and 65 each follow directly on a defined id. 0x00010001 has 1, a defined id, in its
    // low 16 bits, so a lookup that cut the id to 16 bits would wrongly find a command.
    for (const uint32_t unknown : {7u, 17u, 65u, 0u, 0x00010001u})
    {
        SCOPED_TRACE(unknown);
        // Defines a valid command again in every round; otherwise later rounds would start from an
        // already empty one and prove nothing about clearing.
        ASSERT_TRUE(command.InitCommand(CCommand_PS_CANopen::kInitiateSdoUpload));
        // A time-out other than the default, so that the check for kNoTimeout below shows a real
        // reset.
        command.SetTimeout(5);
        EXPECT_FALSE(command.InitCommand(unknown));
        EXPECT_TRUE(command.GetName().empty());
        // The id reads 0 after the failure, not the unknown id that was asked for.
        EXPECT_EQ(command.GetCommandId(), 0u);
        EXPECT_EQ(command.GetLayer(), Layer::Protocol);
        EXPECT_EQ(command.GetTimeout(), CCommandRoot::kNoTimeout);
        EXPECT_EQ(command.GetParameterCount(), 0);
        EXPECT_EQ(command.GetReturnParameterCount(), 0);
    }
    ASSERT_TRUE(command.InitCommand(CCommand_PS_CANopen::kAbortSdoTransfer));
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // Puts bytes into the abort code so that the next definition has a value to discard, not just
    // defaults.
    ASSERT_TRUE(command.SetParameterData(3, bytes, sizeof(bytes)));
    ASSERT_TRUE(command.InitCommand(CCommand_PS_CANopen::kSendLssFrame));
    // The text has no " not empty", so the buffer starts without bytes, and the other three
    // parameters of the abort are gone.
    EXPECT_EQ(DescribeAll(command, false), "0 data:10");
    EXPECT_EQ(DescribeAll(command, true), "");
}
