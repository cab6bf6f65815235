// The "EtherCAT-CoE" command catalogue as a table: names, parameter lists in wire order, where
// "KeepLock" stands, the types that differ between telegrams, the ids that name nothing, and the
// FoE password that stays out of trace lines and command descriptions.
#include "core/command/ParameterInfo.h"
#include "core/xml/XXMLFile.h"
#include "protocol/Command_PS_EtherCAT.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace ParameterType;

// One catalogue row drives the whole check for one command id. A row whose checkedName is null,
// with checkedIndex -1, skips the single-parameter check, which is how a command without
// parameters fits into the same table.
struct SCatalogueCase
{
    // Passed to InitCommand and expected back from GetCommandId, so a definer that takes the id
    // but stores another one fails here.
    uint32_t commandId;
    const char* name;
    // Input indices in order; the returns are the same without "KeepLock".
    std::vector<int> inputs;
    // When true, "KeepLock" must be the last entry of inputs and must be missing from the returns.
    // When false, the name may not appear on either side.
    bool keepLock;
    // One parameter checked by name and type (inputs and returns alike).
    int checkedIndex;
    const char* checkedName;
    int checkedType;
};

// Both ends are included: Range(0, 7) yields the eight indices 0 to 7. If first is greater than
// last, the result is empty.
std::vector<int> Range(int first, int last)
{
    std::vector<int> indices;
    for (int index = first; index <= last; ++index)
    {
        indices.push_back(index);
    }
    return indices;
}

TEST(EtherCatCommandCatalogue, EveryCommandHasItsFieldsInWireOrder)
{
    // The lists hold parameter indices, not positions. The two agree except for "FoE Ack Request",
    // which is written out because it skips 12: its 14 inputs end with index 14 at position 13.
    const SCatalogueCase cases[] = {
        {0x00040001, "Auto increment physical read (APRD)", Range(0, 7), false, 3, "APRD ADO", UInt16},
        {0x00040002, "Auto increment physical write (APWR)", Range(0, 7), false, 6, "APWR DATA", Void},
        {0x00040004, "Configured address physical read (FPRD)", Range(0, 7), false, 2, "FPRD ADP", UInt16},
        {0x00040005, "Configured address physical write (FPWR)", Range(0, 7), false, 5, "FPWR C, NEXT, IRQ", UInt16},
        {0x00040007, "Broadcast read (BRD)", Range(0, 7), false, 7, "Working counter", UInt16},
        {0x00040008, "Broadcast write (BWR)", Range(0, 7), false, 0, "BWR CMD", UInt8},
        {0x0004000A, "Logical read (LRD)", Range(0, 6), false, 2, "LRD ADR", UInt32},
        {0x0004000B, "Logical write (LWR)", Range(0, 6), false, 6, "Working counter", UInt16},
        {0x00040010, "SDO Download Expedited Request", Range(0, 16), true, 14, "SDO Data", UInt32},
        {0x00040011, "SDO Download Expedited Response", Range(0, 16), true, 11, "SDO Download Response", UInt8},
        {0x00040012, "SDO Upload Expedited Request", Range(0, 16), true, 14, "SDO Reserved", UInt32},
        {0x00040013, "SDO Upload Expedited Response", Range(0, 16), true, 14, "SDO Data", Void},
        {0x00040015, "SDO Download Normal Request", Range(0, 17), true, 14, "SDO Complete Size", UInt32},
        {0x00040016, "SDO Download Normal Response", Range(0, 16), true, 10, "CoE Header", UInt16},
        {0x00040017, "SDO Download Segment Request", Range(0, 14), true, 12, "SDO Data", Void},
        {0x00040018, "SDO Download Segment Response", Range(0, 14), true, 12, "SDO Reserved", Void},
        {0x00040019, "SDO Upload Normal Request", Range(0, 16), true, 11, "SDO Upload Normal Request", UInt8},
        {0x00040020, "SDO Upload Normal Response", Range(0, 17), true, 15, "SDO Data", Void},
        {0x00040021, "SDO Upload Segment Request", Range(0, 14), true, 12, "SDO Reserved", Void},
        {0x00040022, "SDO Upload Segment Response", Range(0, 14), true, 13, "Working counter", UInt16},
        {0x00040023, "Abort SDO Transfer Request", Range(0, 15), false, 14, "SDO Abort Code", UInt32},
        {0x00040030, "FoE Read Request", Range(0, 14), true, 12, "File name", Void},
        {0x00040031, "FoE Write Request", Range(0, 14), true, 10, "FoE Header", UInt16},
        {0x00040032, "FoE Data Request", Range(0, 14), true, 11, "Password", UInt32},
        {0x00040033, "FoE Ack Request", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14}, true, 11, "Packet Number",
         UInt32},
        {0x00040034, "FoE Error Request", Range(0, 14), true, 12, "Error Text", Void},
        {0x00040035, "FoE Busy Request", Range(0, 15), true, 12, "Entire", UInt16},
        {0x00040100, "EtherCAT Unlock Mailbox Service", {}, false, -1, nullptr, 0},
    };
    for (const SCatalogueCase& test : cases)
    {
        // A fresh command for each row, so no parameter or name of the previous row can make a
        // missing definition look present.
        CCommand_PS_EtherCAT command;
        // A failed init ends the test here instead of going on, because the checks below
        // dereference the parameter info and would only report follow-up errors.
        ASSERT_TRUE(command.InitCommand(test.commandId)) << std::hex << test.commandId;
        EXPECT_EQ(command.GetName(), test.name);
        EXPECT_EQ(command.GetCommandId(), test.commandId);
        EXPECT_EQ(command.GetLayer(), 2);
        const CParameterInfo& info = *command.GetParameterInfo();
        // The indices are gathered by position, so one vector comparison catches a wrong order, a
        // gap and a surplus parameter alike.
        std::vector<int> inputs;
        for (size_t position = 0; position < info.GetParameterCount(); ++position)
        {
            inputs.push_back(info.GetParameter(position)->GetIndex());
        }
        EXPECT_EQ(inputs, test.inputs) << test.name;
        std::vector<int> returns;
        for (size_t position = 0; position < info.GetReturnParameterCount(); ++position)
        {
            returns.push_back(info.GetReturnParameter(position)->GetIndex());
            EXPECT_NE(info.GetReturnParameter(position)->GetName(), "KeepLock") << test.name;
        }
        // The expected returns are derived from the inputs rather than listed twice. For "SDO
        // Upload Normal Request" the inputs are 0 to 16 with "KeepLock" at 16, so the returns must
        // be 0 to 15.
        std::vector<int> expectedReturns = test.inputs;
        if (test.keepLock)
        {
            expectedReturns.pop_back();
            // Taken by position, since the index of "KeepLock" varies by command: 14 for the
            // segment telegrams, 16 or 17 for others. The two zero flags below set it apart from
            // the other inputs, which must be visible and editable.
            const CParameter* keepLock = info.GetParameter(info.GetParameterCount() - 1);
            EXPECT_EQ(keepLock->GetName(), "KeepLock") << test.name;
            EXPECT_EQ(keepLock->GetType(), UInt8);
            EXPECT_EQ(keepLock->GetVisible(), 0);
            EXPECT_EQ(keepLock->GetEditable(), 0);
        }
        EXPECT_EQ(returns, expectedReturns) << test.name;
        // Counting by name finds a "KeepLock" standing anywhere but last, and one in a command
        // that should have none, such as "Abort SDO Transfer Request".
        int keepLocks = 0;
        for (size_t position = 0; position < info.GetParameterCount(); ++position)
        {
            const CParameter* parameter = info.GetParameter(position);
            keepLocks += parameter->GetName() == "KeepLock" ? 1 : 0;
            EXPECT_EQ(parameter->GetElementCount(), 1u);
            if (parameter->GetName() != "KeepLock")
            {
                EXPECT_EQ(parameter->GetVisible(), 1) << parameter->GetName();
                EXPECT_EQ(parameter->GetEditable(), 1) << parameter->GetName();
            }
        }
        EXPECT_EQ(keepLocks, test.keepLock ? 1 : 0) << test.name;
        if (test.checkedName != nullptr)
        {
            // The lookup is by index and yields null for an unknown one, so it is asserted before
            // the result is dereferenced.
            ASSERT_NE(info.FindParameter(test.checkedIndex), nullptr) << test.name;
            EXPECT_EQ(info.FindParameter(test.checkedIndex)->GetName(), test.checkedName);
            EXPECT_EQ(info.FindParameter(test.checkedIndex)->GetType(), test.checkedType) << test.name;
            EXPECT_EQ(info.FindReturnParameter(test.checkedIndex)->GetType(), test.checkedType) << test.name;
            // The same index is editable as an input but not as a return, so the two sides need
            // separate parameter entries even where name and type agree.
            EXPECT_EQ(info.FindReturnParameter(test.checkedIndex)->GetEditable(), 0);
        }
    }
}

TEST(EtherCatCommandCatalogue, IdsWithoutCommandAndTheDefinersOwnGroups)
{
    // The ids probe the gaps between defined commands (3, 6, 0x14), the ends of runs (0x1A after
    // 0x19, 0x36 after 0x35) and a different upper half, 0x0003 instead of 0x0004.
    for (const uint32_t undefined : {0x00040003u, 0x00040014u, 0x0004001Au, 0x00040006u, 0x00040036u, 0x00030001u})
    {
        // The command starts out as a valid APRD. The empty name and the count of 0 below
        // therefore prove that a failed InitCommand clears the earlier definition, while the layer
        // stays 2.
        CCommand_PS_EtherCAT command(0x00040001);
        EXPECT_FALSE(command.InitCommand(undefined)) << std::hex << undefined;
        EXPECT_EQ(command.GetLayer(), 2);
        EXPECT_TRUE(command.GetName().empty());
        EXPECT_EQ(command.GetParameterCount(), 0);
    }
    // A definer answers only for its own group and leaves the command alone otherwise.
    CCommand_PS_EtherCAT command;
    // Each definer is handed an id that belongs to another group. The upload and download ids
    // interleave (0x10 and 0x11 are download, 0x12 and 0x13 upload), so a definer cannot simply
    // test for a range.
    EXPECT_FALSE(CCommand_PS_EtherCAT::InitDatagramCommand(command, 0x00040010));
    EXPECT_FALSE(CCommand_PS_EtherCAT::InitSdoDownloadCommand(command, 0x00040012));
    EXPECT_FALSE(CCommand_PS_EtherCAT::InitSdoUploadCommand(command, 0x00040011));
    EXPECT_FALSE(CCommand_PS_EtherCAT::InitSdoAbortCommand(command, 0x00040030));
    EXPECT_FALSE(CCommand_PS_EtherCAT::InitFoeCommand(command, 0x00040100));
    // Checked after all five refusals, so a definer that added parameters before noticing the
    // foreign id would show up here.
    EXPECT_EQ(command.GetParameterCount(), 0);
    // The id 0x20 belongs to the upload group although it does not follow 0x19 directly.
    ASSERT_TRUE(CCommand_PS_EtherCAT::InitSdoUploadCommand(command, 0x00040020));
    EXPECT_EQ(command.GetName(), "SDO Upload Normal Response");
    // "FoE Ack Request" has no index 12 at all.
    ASSERT_TRUE(command.InitCommand(CCommand_PS_EtherCAT::kFoeAckRequest));
    // Position 12 does exist in this command and holds index 13, so a lookup that confused
    // position with index would return a parameter here.
    EXPECT_EQ(command.GetParameterInfo()->FindParameter(12), nullptr);
    EXPECT_EQ(command.GetParameterInfo()->FindReturnParameter(12), nullptr);
    EXPECT_FALSE(command.SetParameterData(12, "x", 1));
}

TEST(EtherCatCommandCatalogue, TheFoePasswordIsMaskedInTracesAndDescriptions)
{
    for (const uint32_t commandId : {CCommand_PS_EtherCAT::kFoeReadRequest, CCommand_PS_EtherCAT::kFoeWriteRequest})
    {
        CCommand_PS_EtherCAT command(commandId);
        const uint32_t password = 0x12345678;
        // The password is stored as input and as return because the two trace texts below, taken
        // with 0 and with 1, must both show the mask.
        ASSERT_TRUE(command.SetParameterData(11, &password, sizeof(password)));
        ASSERT_TRUE(command.SetReturnParameterData(11, &password, sizeof(password)));
        CStdStr in;
        command.GetTraceText(in, "CGatewayEtherCATToI", 0);
        CStdStr out;
        command.GetTraceText(out, "CGatewayEtherCATToI", 1);
        for (const CStdStr& text : {in, out})
        {
            // The mask must be there and the value absent in both spellings: 305419896 is
            // 0x12345678 in decimal, and the second search covers the hexadecimal digits.
            EXPECT_NE(text.find("Password;****"), std::string::npos) << text;
            EXPECT_EQ(text.find("305419896"), std::string::npos) << text;
            EXPECT_EQ(text.find("12345678"), std::string::npos) << text;
        }
        CXXMLFile file;
        ASSERT_NE(command.WriteCommandInfo(&file, file.GetRootElement(), 0), nullptr);
        CStdStr xml;
        ASSERT_TRUE(file.WriteText(&xml));
        // The search includes the quotes, so the mask has to be the complete quoted value and not
        // just part of a longer text.
        EXPECT_NE(xml.find("\"****\""), std::string::npos) << xml;
        EXPECT_EQ(xml.find("305419896"), std::string::npos) << xml;
        EXPECT_EQ(xml.find("12345678"), std::string::npos) << xml;
    }
    // The packet number behind the FoE data header is shown.
    CCommand_PS_EtherCAT data(CCommand_PS_EtherCAT::kFoeDataRequest);
    // Index 11 is the password in the read and write requests, and the catalogue above expects the
    // name "Password" for it in the data request too. Masking must therefore depend on the
    // command, or this packet number would be hidden as well.
    const uint32_t packet = 77;
    data.SetParameterData(11, &packet, sizeof(packet));
    CStdStr text;
    data.GetTraceText(text, "CGatewayEtherCATToI", 0);
    EXPECT_EQ(text.find("****"), std::string::npos) << text;
}
}
