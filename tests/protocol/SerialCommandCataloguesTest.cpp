// The catalogues of the serial protocol-stack commands: CCommand_PS_ZeltoSerialV2,
// CCommand_PS_ZeltoSerialV1 and CCommand_PS_InfoteamSerial.
#include "protocol/Command_PS_InfoteamSerial.h"
#include "protocol/Command_PS_ZeltoSerialV1.h"
#include "protocol/Command_PS_ZeltoSerialV2.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
// A parameter as "index name:type" with " hidden" for Visible 0 and Editable 0 and " fixed" for
// Visible 1 and Editable 0 (an input); anything else, a value or an element count shows up too.
std::string Describe(const CParameterBase& parameter, bool isReturn)
{
    std::string text = std::to_string(parameter.GetIndex()) + " " + std::string(parameter.GetName()) + ":" +
                       std::to_string(parameter.GetType());
    // Visible counts 2 and Editable 1. An input is expected at 3 and a return at 2, and these add
    // no text. An input at 2 reads " fixed", a return at 3 reads " flags3".
    const int flags = parameter.GetVisible() * 2 + parameter.GetEditable();
    if (flags != (isReturn ? 2 : 3))
    {
        text += flags == 0 ? " hidden" : flags == 2 ? " fixed" : " flags" + std::to_string(flags);
    }
    if (parameter.GetElementCount() != 1)
    {
        text += " count" + std::to_string(parameter.GetElementCount());
    }
    const uint8_t* value = parameter.GetValueData();
    // Values are expected to start as zeros; a single other byte is enough to mark the parameter.
    for (uint32_t i = 0; i < parameter.GetValueLength(); ++i)
    {
        if (value[i] != 0)
        {
            text += " non-zero";
            break;
        }
    }
    // A Void parameter is expected to hold no bytes at all, not even zeros.
    if (parameter.GetType() == ParameterType::Void && parameter.GetValueLength() != 0)
    {
        text += " not empty";
    }
    return text;
}

// Joins the parameters with "; ". Each position below the count is looked up as an index, so a gap
// in the numbering shows as "missing" in the compared text instead of being passed over.
std::string DescribeAll(const CCommandRoot& command, bool isReturn)
{
    std::string text;
    const CParameterInfo& info = *command.GetParameterInfo();
    const int count = isReturn ? command.GetReturnParameterCount() : command.GetParameterCount();
    for (int position = 0; position < count; ++position)
    {
        const CParameterBase* parameter =
            isReturn ? static_cast<const CParameterBase*>(info.FindReturnParameter(position)) : info.FindParameter(position);
        text += (text.empty() ? "" : "; ") + (parameter != nullptr ? Describe(*parameter, isReturn) : "missing");
    }
    return text;
}

// One row of a catalogue. The two texts must equal the output of DescribeAll exactly; an empty
// text means the command has no such parameters.
struct SExpected
{
    uint32_t id;
    const char* name;
    const char* inputs;
    const char* returns;
};

// Type codes: 5 UInt8, 6 UInt16, 7 UInt32, 10 Void.
const SExpected kZeltoSerialV2[] = {
    {0x00030001, "Zelto Serial V2 Protocol", "0 OpCode:5; 1 Len:5; 2 Data:10; 3 Crc:6 fixed; 4 KeepLock:5 hidden",
     "0 OpCode:5; 1 Len:5; 2 Data:10; 3 Crc:6"},
    {0x00030002, "Zelto Serial V2 Abort Protocol", "", ""},
};
const SExpected kZeltoSerialV1[] = {
    {0x00010001, "Zelto Serial V1 Protocol",
     "0 OpCode:5; 1 Len-1:5; 2 Data:10; 3 Crc:6 fixed; 4 KeepLock:5 hidden",
     "0 OpCode:5; 1 Len-1:5; 2 Data:10; 3 Crc:6"},
    {0x00010002, "Zelto Serial V1 SendFrame", "0 OpCode:5; 1 Len-1:5; 2 Data:10; 3 Crc:6 fixed", ""},
    {0x00010003, "Zelto Serial V1 Abort Protocol", "", ""},
};
// The first two rows share a name, so in a failure message only the id or the parameters tell them
// apart.
const SExpected kInfoteamSerial[] = {
    {0x00020001, "Infoteam Serial Protocol",
     "0 PackageSize:7; 1 ChunkSize:6; 2 LastChunkFlag:5; 3 Checksum:7; 4 Data:10",
     "0 PackageSize:7; 1 Checksum:7; 2 Data:10"},
    {0x00020002, "Infoteam Serial Protocol",
     "0 PackageSize:7; 1 ChunkSize:6; 2 LastChunkFlag:5; 3 Checksum:7; 4 PackageType:5; 5 OpCode:5; 6 Data:10; "
     "7 KeepLock:5 hidden",
     "0 PackageSize:7; 1 Checksum:7; 2 PackageType:5; 3 Data:10"},
    {0x00020003, "Infoteam Serial Abort Protocol", "", ""},
    {0x00020004, "Infoteam Serial Protocol SendChunk",
     "0 PackageSize:7; 1 ChunkSize:6; 2 LastChunkFlag:5; 3 Checksum:7; 4 Data:10", ""},
    {0x00020005, "Infoteam Serial Protocol ReceiveData", "", "0 PackageSize:7; 1 Checksum:7; 2 Data:10"},
};

// N is deduced from the array, so a new row is checked without further changes. unknownId must not
// be an id of the catalogue.
template <class TCommand, size_t N>
void CheckCatalogue(const SExpected (&catalogue)[N], uint32_t unknownId)
{
    // One object takes every definition in turn: each replaces the one before.
    TCommand command(unknownId);
    // Even an object built from an unknown id belongs to the protocol layer; only its name is
    // empty.
    EXPECT_EQ(command.GetLayer(), Layer::Protocol);
    EXPECT_TRUE(command.GetName().empty());
    for (const SExpected& row : catalogue)
    {
        SCOPED_TRACE(row.name);
        // Sets a time-out first, so that the check for kNoTimeout below proves that InitCommand
        // resets it.
        command.SetTimeout(5);
        // Stops the whole check on failure, as the comparisons after it would only describe the
        // previous definition.
        ASSERT_TRUE(command.InitCommand(row.id));
        EXPECT_EQ(command.GetCommandId(), row.id);
        EXPECT_EQ(command.GetName(), row.name);
        EXPECT_EQ(command.GetLayer(), Layer::Protocol);
        EXPECT_EQ(command.GetTimeout(), CCommandRoot::kNoTimeout);
        EXPECT_EQ(DescribeAll(command, false), row.inputs);
        EXPECT_EQ(DescribeAll(command, true), row.returns);
    }
    // The object still holds the last row here. A refused id must clear the name and both
    // parameter lists but keep the layer.
    EXPECT_FALSE(command.InitCommand(unknownId));
    EXPECT_TRUE(command.GetName().empty());
    EXPECT_EQ(command.GetLayer(), Layer::Protocol);
    EXPECT_EQ(command.GetParameterCount(), 0);
    EXPECT_EQ(command.GetReturnParameterCount(), 0);
}
}

TEST(SerialCommandCatalogues, ZeltoSerialV2)
{
    // Each test passes the id right after its last row, here 0x00030003 after 0x00030002, so a
    // command added under that id makes the check fail.
    CheckCatalogue<CCommand_PS_ZeltoSerialV2>(kZeltoSerialV2, 0x00030003);
}

TEST(SerialCommandCatalogues, ZeltoSerialV1)
{
    CheckCatalogue<CCommand_PS_ZeltoSerialV1>(kZeltoSerialV1, 0x00010004);
}

TEST(SerialCommandCatalogues, InfoteamSerial)
{
    CheckCatalogue<CCommand_PS_InfoteamSerial>(kInfoteamSerial, 0x00020006);
}
