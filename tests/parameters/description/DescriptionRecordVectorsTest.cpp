// The fixed records and rules of the description objects: EtherCAT sync manager and FMMU records,
// the ESI sub-item flags, the comment-line search, the analog functionality states, the labels of
// user messages, group membership by range and identifier, and the unit lookup.
#include "core/xml/XmlHandle.h"
#include "parameters/description/AnalogInputsOutputs.h"
#include "parameters/description/Connectors.h"
#include "parameters/description/DcfSections.h"
#include "parameters/description/DeviceErrors.h"
#include "parameters/description/EsiDataType.h"
#include "parameters/description/EsiDevice.h"
#include "parameters/description/ParameterGroups.h"
#include "parameters/description/ParameterUnits.h"
#include "parameters/description/ParameterUnitsList.h"
#include "parameters/description/UserMessage.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterUnit.h"
#include "parameters/model/StructuredParameterEntry.h"
#include "tests/parameters/model/ParameterFixture.h"

#include <gtest/gtest.h>


using ParameterTest::English;
using ParameterTest::Simple;

namespace
{
// Copies a raw record into a vector so that EXPECT_EQ compares and prints all its bytes at once.
// The caller must pass a size that the pointer really covers: 8 for a sync manager record, 16 for
// an FMMU record.
std::vector<uint8_t> Record(const uint8_t* bytes, size_t size)
{
    return std::vector<uint8_t>(bytes, bytes + size);
}

// Parses the DataType element inside a DataTypes root and puts the cursor on it.
bool EnterDataType(CXmlHandle& cursor, const CStdStr& dataType)
{
    // The extra root is needed because the cursor starts on the root after a reset and the
    // DataType is then entered as its child.
    const CStdStr text = "<DataTypes>" + dataType + "</DataTypes>";
    // The order matters: parse, go back to the root, step down. The first failing step ends the
    // chain with false, which the callers catch with ASSERT_TRUE.
    return cursor.ParseBuffer(text.data(), text.size()) && cursor.ResetCursor() &&
           cursor.GoToChildElement("DataType", 0);
}

// A template because input and output states are separate classes; it needs only
// GetSelectionValue(). The pointers are dereferenced unchecked, so the list must hold no null
// state.
template <class TState>
std::vector<int32_t> SelectionValues(const std::vector<std::unique_ptr<TState>>& states)
{
    // The values keep the order of the states, so a comparison also shows which of two equal
    // states was dropped.
    std::vector<int32_t> values;
    for (const auto& state : states)
    {
        values.push_back(state->GetSelectionValue());
    }
    return values;
}
}

TEST(EsiDevice, SyncManagerRecordsAreRegisterImagesChosenByTheirExactName)
{
    CEsiDevice device;
    // The arguments after the name are length, start address, control byte and enable flag. In the
    // word the start 0x1000 takes bits 0 to 15, the length 128 = 0x0080 bits 16 to 31, the control
    // byte 0x26 starts at bit 32 and the enable flag at bit 48, which gives 0x0001002600801000.
    device.SetSyncManager("MBoxOut", 128, 0x1000, 0x26, 1);
    EXPECT_EQ(device.GetSyncManagerWord(CEsiDevice::kMailboxOut), 0x0001002600801000u);
    // The same word with its lowest byte first: 00 10 is the start 0x1000 and 80 00 the length
    // 128. Comparing bytes as well as the word pins the layout in memory.
    const std::vector<uint8_t> mailboxOut = {0x00, 0x10, 0x80, 0x00, 0x26, 0x00, 0x01, 0x00};
    EXPECT_EQ(Record(device.GetSyncManager(CEsiDevice::kMailboxOut).data(), 8), mailboxOut);

    device.SetSyncManager("MBoxIn", 128, 0x1080, 0x22, 1);
    device.SetSyncManager("Outputs", 6, 0x1100, 0x64, 1);
    // Length 0 and enable 0 are stored like other values. Nothing of the first record may remain,
    // so the word becomes 0x0000002400001180 without the old 6 or the enable bit.
    device.SetSyncManager("Outputs", 0, 0x1180, 0x24, 0);  // a second "Outputs" replaces the first
    device.SetSyncManager("Inputs", 10, 0x1400, 0x20, 1);
    device.SetSyncManager("mboxout", 64, 0x2000, 0x26, 1);  // other letter case: nothing
    device.SetSyncManager("Mailbox", 64, 0x2000, 0x26, 1);
    // Still the first record: had one of the two unknown names been taken for the mailbox, the
    // start would now read 0x2000.
    EXPECT_EQ(device.GetSyncManagerWord(CEsiDevice::kMailboxOut), 0x0001002600801000u);
    EXPECT_EQ(device.GetSyncManagerWord(CEsiDevice::kMailboxIn), 0x0001002200801080u);
    EXPECT_EQ(device.GetSyncManagerWord(CEsiDevice::kOutputs), 0x0000002400001180u);
    // The length 10 shows up as 0x000A above the start address 0x1400.
    EXPECT_EQ(device.GetSyncManagerWord(CEsiDevice::kInputs), 0x00010020000A1400u);
}

TEST(EsiDevice, FmmuRecordsTakeTheirFixedValuesAndCopyWhole)
{
    CEsiDevice device;
    // A value-initialised record stands for "not set": both FMMU records of a new device must
    // equal it until a matching name arrives.
    const CEsiDevice::FmmuRecord empty{};
    // Neither an unknown name nor a known one in other letter case may fill a record; the two
    // checks below cover both directions.
    device.SetFmmu("Mailbox");
    device.SetFmmu("inputs");
    EXPECT_EQ(device.GetInputsFmmu(), empty);
    EXPECT_EQ(device.GetOutputsFmmu(), empty);

    device.SetFmmu("Inputs");
    // The name alone selects these bytes, since SetFmmu() takes no other argument. The outputs
    // record below differs from this one only at byte 9 (0x1C against 0x18) and byte 11 (0x01
    // against 0x02).
    const std::vector<uint8_t> inputs = {0x00, 0x00, 0x01, 0x00, 0x14, 0x00, 0x00, 0x07,
                                         0x00, 0x1C, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(Record(device.GetInputsFmmu().data(), 16), inputs);
    // Setting one direction must leave the other untouched, so this check has to come before
    // "Outputs" is set.
    EXPECT_EQ(device.GetOutputsFmmu(), empty);
    device.SetFmmu("Outputs");
    const std::vector<uint8_t> outputs = {0x00, 0x00, 0x01, 0x00, 0x14, 0x00, 0x00, 0x07,
                                          0x00, 0x18, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(Record(device.GetOutputsFmmu().data(), 16), outputs);

    // The remaining fields get distinct values that are not zero, so that a field left out by
    // CopyFrom() shows up in the comparison.
    device.SetProductCode(0x12345678);
    device.SetRevisionNumber(0x00020001);
    device.SetBootStrap(0x0010008000900080u);
    device.SetSyncManager("Inputs", 10, 0x1400, 0x20, 1);
    CEsiDevice copy;
    copy.CopyFrom(device);
    // Copying an object onto itself must keep its contents. The checks come after this call, so a
    // CopyFrom() that cleared the target before reading the source would fail them.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.GetInputsFmmu(), device.GetInputsFmmu());
    EXPECT_EQ(copy.GetOutputsFmmu(), device.GetOutputsFmmu());
    EXPECT_EQ(copy.GetSyncManager(CEsiDevice::kInputs), device.GetSyncManager(CEsiDevice::kInputs));
    EXPECT_EQ(copy.GetProductCode(), 0x12345678u);
    EXPECT_EQ(copy.GetRevisionNumber(), 0x00020001u);
    EXPECT_EQ(copy.GetBootStrap(), 0x0010008000900080u);
}

TEST(EsiDataType, ObjectCodesAndSubItemFlags)
{
    struct Case
    {
        const char* flags;       // the Flags element's children
        const char* properties;  // Property elements after Flags
        // Expected result: "ro" gives 3, "rw" gives 1, and "rw" with Backup 1 gives 0. An ObjFlags
        // property that has a Value replaces the result derived from the flags.
        uint16_t objectFlags;
    };
    // Backup 0 counts the same as no Backup. The last case has a property with another name first,
    // so the search must go on past it, and it writes the number as #x5, which is read as
    // hexadecimal 5 and wins over the 0 that Backup 1 would give.
    const Case cases[] = {
        {"<Access>ro</Access>", "", 3},
        {"<Access>rw</Access><Backup>1</Backup>", "", 0},
        {"<Access>rw</Access>", "", 1},
        {"<Access>rw</Access><Backup>0</Backup>", "", 1},
        {"<Access>ro</Access>", "<Property><Name>ObjFlags</Name><Value>5</Value></Property>", 5},
        {"<Access>rw</Access>", "<Property><Name>ObjFlags</Name></Property>", 1},  // no Value: not found
        {"<Access>rw</Access><Backup>1</Backup>",
         "<Property><Name>Other</Name><Value>9</Value></Property><Property><Name>ObjFlags</Name><Value>#x5</Value></Property>",
         5},
    };
    for (const Case& c : cases)
    {
        const CStdStr text = CStdStr("<DataType><SubItem><SubIdx>2</SubIdx><Name>Sub</Name><Type>UINT</Type><Flags>") +
                             c.flags + "</Flags>" + c.properties + "</SubItem></DataType>";
        CXmlHandle cursor;
        ASSERT_TRUE(EnterDataType(cursor, text));
        // A new object for each case, so sub-items of an earlier case cannot add to the count.
        CEsiDataType type;
        EXPECT_TRUE(type.ReadFromXml(cursor)) << text;
        // ASSERT rather than EXPECT, because the lines below index element 0 and an empty list
        // would make that access invalid.
        ASSERT_EQ(type.GetSubItems().size(), 1u) << text;
        // A single SubItem is enough to make the type a record.
        EXPECT_EQ(type.GetObjectCode(), CEsiDataType::kRecord);
        EXPECT_EQ(type.GetSubItems()[0]->objectFlags, c.objectFlags) << text;
        EXPECT_EQ(type.GetSubItems()[0]->subIndex, 2);
        EXPECT_EQ(type.GetSubItems()[0]->name, "Sub");
    }

    // The object code follows from the children: neither ArrayInfo nor SubItem gives kVar,
    // ArrayInfo gives kArray, SubItem gives kRecord.
    const struct
    {
        const char* text;
        uint8_t objectCode;
        size_t subItems;
    } shapes[] = {
        {"<DataType><Name>UDINT</Name></DataType>", CEsiDataType::kVar, 0},
        {"<DataType><ArrayInfo><LBound>1</LBound></ArrayInfo></DataType>", CEsiDataType::kArray, 0},
        // The second SubItem has no Name: it is kept with what was read before the stop.
        {"<DataType><SubItem><SubIdx>0</SubIdx><Name>A</Name><Type>USINT</Type><Flags><Access>ro</Access></Flags>"
         "</SubItem><SubItem><SubIdx>1</SubIdx><Type>UDINT</Type></SubItem></DataType>",
         CEsiDataType::kRecord, 2},
    };
    for (const auto& shape : shapes)
    {
        CXmlHandle cursor;
        ASSERT_TRUE(EnterDataType(cursor, shape.text));
        CEsiDataType type;
        // The answer is true for the incomplete SubItem too, so a caller cannot tell from it that
        // the reading stopped early.
        EXPECT_TRUE(type.ReadFromXml(cursor));
        EXPECT_EQ(type.GetObjectCode(), shape.objectCode) << shape.text;
        EXPECT_EQ(type.GetSubItems().size(), shape.subItems) << shape.text;
        // Children are counted from where the cursor stands. Had ReadFromXml() left it on a
        // SubItem, the third shape would count 0 instead of 2; the first two shapes expect 0 and
        // cannot show this.
        EXPECT_EQ(static_cast<size_t>(cursor.CountChildElements("SubItem")), shape.subItems)
            << "the cursor stays on the DataType";
    }
}

TEST(DcfSections, CommentValuesAreTheTrimmedRestOfTheFirstLineThatHoldsTheText)
{
    // Two lines hold "Software Version:" with different values, so the result shows which one is
    // taken; the hardware line ends in blanks that must not reach the value.
    CComments comments;
    comments.AddLine("Created by tool");
    comments.AddLine("Software Version:    0x2126");
    comments.AddLine("Software Version: 0x9999");
    comments.AddLine("Hardware Version: 0x0110  ");
    // A marker value: a successful search must replace it, while a failed one must leave the
    // output as it was.
    CStdStr value = "untouched";
    EXPECT_TRUE(comments.FindValue("Software Version:", &value));
    EXPECT_EQ(value, "0x2126");
    EXPECT_TRUE(comments.FindValue("Hardware Version:", &value));
    EXPECT_EQ(value, "0x0110");
    // The marker is set again because the searches before have overwritten it; otherwise an
    // unchanged "0x0110" would be expected here.
    value = "untouched";
    EXPECT_FALSE(comments.FindValue("Application Number:", &value));
    EXPECT_EQ(value, "untouched");
    // lineCount is a field of its own, not the size of the list. RemoveAll() drops the lines but
    // leaves this number at 4, so code that loops must use GetLines() for its bound.
    comments.lineCount = 4;
    comments.RemoveAll();
    EXPECT_TRUE(comments.GetLines().empty());
    EXPECT_EQ(comments.lineCount, 4);
    // The same search succeeded before RemoveAll(), so the failure now comes from the emptied
    // list.
    EXPECT_FALSE(comments.FindValue("Software Version:", &value));
}

TEST(AnalogInputsOutputs, OutputsDropAStateEqualToTheLastAndInputsKeepAll)
{
    CParameterReference reference;
    reference.SetIds("Function", "");
    CAnalogOutput output;
    CAnalogInput input;
    // Only neighbours are compared: the second 1 is dropped because the last state is 1, but the
    // final 1 stays because the last state is then 2. The result is 1, 2, 1 and not the set 1, 2.
    for (int32_t value : {1, 1, 2, 1})
    {
        // All four states are built with the same reference, so the selection value is the only
        // thing in which they differ.
        output.AddFunctionalityState(std::make_unique<CAnalogOutputFunctionalityState>(value, &reference));
    }
    for (int32_t value : {1, 1})
    {
        // The inputs are given the same pair of equal values that an output would shorten to one,
        // here without a reference.
        input.AddFunctionalityState(std::make_unique<CAnalogInputFunctionalityState>(value, nullptr));
    }
    EXPECT_EQ(SelectionValues(output.GetFunctionalityStates()), (std::vector<int32_t>{1, 2, 1}));
    EXPECT_EQ(SelectionValues(input.GetFunctionalityStates()), (std::vector<int32_t>{1, 1}));

    CAnalogOutput outputCopy;
    outputCopy.CopyFrom(output);
    EXPECT_EQ(SelectionValues(outputCopy.GetFunctionalityStates()), (std::vector<int32_t>{1, 2, 1}));
    // The copy must be deep: its state has a reference object of its own, at another address but
    // with the same identifier, so neither output depends on the lifetime of the other.
    EXPECT_NE(outputCopy.GetFunctionalityStates()[0]->GetReference(), output.GetFunctionalityStates()[0]->GetReference());
    EXPECT_EQ(outputCopy.GetFunctionalityStates()[0]->GetReference()->GetUniqueIDRef(), "Function");
    // Clone() hands over a raw pointer that the caller owns, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<CAnalogInput> inputCopy(input.Clone());
    EXPECT_EQ(SelectionValues(inputCopy->GetFunctionalityStates()), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(inputCopy->GetFunctionalityStates()[1]->GetReference(), nullptr) << "a state without reference stays so";
    // A default state carries -1, which keeps it apart from the selection values used here and
    // from a selection of 0.
    EXPECT_EQ(CAnalogOutputFunctionalityState().GetSelectionValue(), -1);
}

TEST(Connectors, TypeTextsAreExact)
{
    CParameterReference selection;
    selection.SetIds("ConnectorFunction", "");
    const struct
    {
        const char* type;
        bool accepted;
        // An accepted text gives 1 or 2; a refused one leaves the code at 0.
        int32_t code;
    } cases[] = {{"General", true, 1}, {"Sensor", true, 2}, {"general", false, 0}, {"", false, 0}};
    for (const auto& c : cases)
    {
        // A new connector for each case, so the 0 after a refused type is not a leftover check
        // against an earlier type.
        CConnector connector;
        // Only the type text decides the answer; the other arguments are the same in all four
        // cases.
        EXPECT_EQ(connector.Set("X1", "1", c.type, 3, English("Front"), selection), c.accepted) << c.type;
        EXPECT_EQ(connector.GetType(), c.code) << c.type;
        // The index and the selection are stored even when the type is refused. A caller that
        // ignores the answer therefore holds a connector that is filled in but has type 0.
        EXPECT_EQ(connector.GetIndex(), 3);
        EXPECT_EQ(connector.GetFunctionalitySelection().GetUniqueIDRef(), "ConnectorFunction");
    }
}

TEST(DeviceErrors, WizardCodesDifferBetweenErrorsAndSolutions)
{
    CEddDeviceError error;
    EXPECT_TRUE(error.AddWizard("diagnostic"));
    EXPECT_TRUE(error.AddWizard("tuning"));
    // Refused because of the capital letter, and the list keeps just the two codes added before.
    EXPECT_FALSE(error.AddWizard("Tuning"));
    // For errors "diagnostic" is 0 and "tuning" is 1, while a solution uses 1 and 2 and keeps 0
    // for no known wizard. The codes must not be passed from one class to the other.
    EXPECT_EQ(error.GetWizards(), (std::vector<int32_t>{0, 1}));
    CEddDeviceErrorSolution solution;
    solution.SetWizardKind("tuning");
    EXPECT_EQ(solution.GetWizardKind(), 2);
    solution.SetWizardKind("diagnostic");
    EXPECT_EQ(solution.GetWizardKind(), 1);
    // The kind is 1 at this point, so the 0 below proves that an unknown text resets it instead of
    // leaving the old kind.
    solution.SetWizardKind("none");
    EXPECT_EQ(solution.GetWizardKind(), 0);
}

namespace
{
// A structure-typed parameter labelled "Speed" with the members "Max" and "Min".
struct SSpeedParameter
{
    SSpeedParameter()
    {
        const CParameterSimpleDataType uint = Simple("UINT");
        CParameterStructDataType type;
        type.SetUniqueID("SpeedType");
        // The first argument is the identifier that a reference names as its member; the label
        // "Max" is what the message shows. They differ on purpose here, so that a mix-up of the
        // two would be seen.
        type.AddVariable("MaxMember", &uint, "", English("Max"), "");
        type.AddVariable("MinMember", &uint, "", English("Min"), "");
        entry = ParameterFixture::Entry("Speed", 0x2100, type, "0 0");
        SParameterEntryAttributes attributes;
        attributes.uniqueID = "Speed";
        attributes.index = 0x2100;
        attributes.labels = English("Speed");
        attributes.dataType = &type;
        attributes.access = 4;
        // Gives the entry the label "Speed", from which the expected texts of the message test are
        // built.
        entry->SetAttributes(attributes);
    }

    // The struct owns the entry and the message labels get only a raw pointer to it, so it has to
    // outlive them.
    std::unique_ptr<CParameterEntry> entry;
};
}

TEST(UserMessage, ParameterAndVariableLabelsFollowTheBoundEntryAndMember)
{
    // Declared ahead of the loop so that the entry is destroyed after the labels that point to it.
    SSpeedParameter speed;
    // The parameter label joins the entry's label and the member's label with " - ", while the
    // variable label shows the member's label alone. With an empty or unknown member the first
    // falls back to "Speed" and the second to nothing.
    const struct
    {
        const char* member;
        bool bound;
        const char* paramText;
        const char* variableText;
    } cases[] = {
        {"MaxMember", true, "Speed - Max", "Max"},
        {"", true, "Speed", ""},
        {"NoSuchMember", true, "Speed", ""},
        {"MaxMember", false, "", ""},
    };
    for (const auto& c : cases)
    {
        CParameterReference reference;
        reference.SetIds("Speed", c.member);
        CUserMessageParamLabel paramLabel;
        CUserMessageVariableLabel variableLabel;
        paramLabel.SetReference(&reference);
        variableLabel.SetReference(&reference);
        // In the last case the identifiers are set but no target is. Both texts are then empty,
        // which shows that they come from the bound entry and not from the identifiers.
        if (c.bound)
        {
            // The target is set on the reference that the label itself hands out, since that is
            // the one its text is built from.
            paramLabel.GetReference()->SetTarget(speed.entry.get());
            variableLabel.GetReference()->SetTarget(speed.entry.get());
        }
        EXPECT_EQ(paramLabel.GetText(), c.paramText) << c.member;
        EXPECT_EQ(variableLabel.GetText(), c.variableText) << c.member;
        // Both labels append to one vector, so its order is the order of the calls and the second
        // call must not clear what the first one added.
        std::vector<CParameterReference*> collected;
        paramLabel.CollectReferences(collected);
        variableLabel.CollectReferences(collected);
        EXPECT_EQ(collected, (std::vector<CParameterReference*>{paramLabel.GetReference(), variableLabel.GetReference()}));
    }
    // A label that never got a reference must give an empty text and add nothing, in particular no
    // null pointer, to the collection.
    CUserMessageParamLabel empty;
    EXPECT_EQ(empty.GetText(), "");
    std::vector<CParameterReference*> none;
    empty.CollectReferences(none);
    // A plain label carries text only and so has no reference to collect either.
    CUserMessageLabel label;
    label.CollectReferences(none);
    EXPECT_TRUE(none.empty());
}

TEST(UserMessage, ElementsAreCreatedOnlyByTheirExactClassNames)
{
    for (const char* name : {"CUserMessageLabel", "CUserMessageParamLabel", "CUserMessageVariableLabel"})
    {
        const auto element = CUserMessageElement::CreateByClassName(name);
        ASSERT_NE(element, nullptr) << name;
        // The name must survive the round trip: what creates an element is also what the element
        // reports.
        EXPECT_EQ(element->GetClassName(), name);
    }
    // Other letter case, the base class name, a trailing blank and an empty name all give null, so
    // a caller has to test the result before using it.
    for (const char* name : {"cusermessagelabel", "CUserMessageElement", "CUserMessageLabel ", ""})
    {
        EXPECT_EQ(CUserMessageElement::CreateByClassName(name), nullptr) << name;
    }
}

namespace
{
// Entries 0x1FFF, 0x2000 (a RECORD with sub-indices 0..2), 0x2001, 0x2002 and 0x2003 (plain).
void BuildIndexDictionary(CParameterDictionary& dictionary)
{
    const CParameterSimpleDataType uint = Simple("UINT");
    // The entry is a temporary that dies at the end of the statement; the dictionary has to work
    // on its own copy.
    dictionary.AddEntryCopy(ParameterFixture::Entry("Below", 0x1FFF, uint, "0").get());
    CStructuredParameterEntry record;
    record.SetAttributes("Record", 0x2000, English("Record"), "RECORD");
    for (uint8_t subIndex = 0; subIndex < 3; ++subIndex)
    {
        // Adding the sub-index to '0' gives the right digit only up to 9; the loop stops at 2.
        auto sub = ParameterFixture::Entry((CStdStr("Record_") + char('0' + subIndex)).c_str(), 0x2000, uint, "0");
        // The fixture takes an index but no sub-index, so the full address is set afterwards.
        sub->SetObjectAddress(0x2000, subIndex);
        record.AddSubEntry(std::move(sub));
    }
    // The record is added after its sub-entries are in place, because the dictionary takes over
    // the state at this moment.
    dictionary.AddEntryCopy(&record);
    for (uint16_t index : {0x2001, 0x2002, 0x2003})
    {
        CStdStr name;
        // Four upper-case hexadecimal digits: 0x2001 becomes "P2001", the spelling that the
        // expected member lists use.
        name.Format("P%04X", index);
        dictionary.AddEntryCopy(ParameterFixture::Entry(name.c_str(), index, uint, "0").get());
    }
}

std::vector<CStdStr> MemberNames(const CParameterGroup& group)
{
    // The names keep the order of the group's member list, so the comparisons below check the
    // order as well as the contents.
    std::vector<CStdStr> names;
    for (const CParameterEntryBase* member : group.GetMembers())
    {
        names.push_back(member->GetUniqueID());
    }
    return names;
}
}

TEST(ParameterGroup, RangesTakeWholeIndicesByTheirKeyIndexTimes65536)
{
    CParameterDictionary dictionary;
    BuildIndexDictionary(dictionary);
    const std::vector<CStdStr> everyRecordEntry = {"Record", "Record_0", "Record_1", "Record_2"};
    // A bound is index * 65536 plus sub-index, but an entry's key is taken from its index alone.
    // Record_2 has the key 0x20000000, not 0x20000002, and so falls out of the second range
    // although its sub-index is above 1.
    const struct
    {
        uint16_t startIndex;
        uint8_t startSubIndex;
        uint16_t lastIndex;
        uint8_t lastSubIndex;
        std::vector<CStdStr> members;
    } cases[] = {
        // Keys 0x20000000 ..0x200000FF: the RECORD and all its sub-entries.
        {0x2000, 0, 0x2000, CParameterGroupRange::kDefaultLastSubIndex, everyRecordEntry},
        // The lower bound 0x20000001 lies above the key 0x20000000 of every entry of 0x2000.
        {0x2000, 1, 0x2002, CParameterGroupRange::kDefaultLastSubIndex, {"P2001", "P2002"}},
        // The key of 0x2003 equals the upper bound 0x20030000.
        {0x2002, 0, 0x2003, 0, {"P2002", "P2003"}},
    };
    for (const auto& c : cases)
    {
        CParameterGroupRange range;
        EXPECT_TRUE(range.Set("R", c.startIndex, c.startSubIndex, c.lastIndex, c.lastSubIndex));
        CParameterGroup group;
        group.AddRange(range, 0);
        EXPECT_TRUE(group.BuildParameterList(dictionary));
        // The sub-index is cast to int because a uint8_t would be streamed as a character.
        EXPECT_EQ(MemberNames(group), c.members) << std::hex << c.startIndex << " " << int(c.startSubIndex);
    }
    CParameterGroupRange range;
    range.Set("R", 0x2000, 0, 0x2000, CParameterGroupRange::kDefaultLastSubIndex);
    EXPECT_EQ(range.GetLowerBound(), 0x20000000u);
    // 0x2000 * 65536 + 255, so the default last sub-index covers the whole index.
    EXPECT_EQ(range.GetUpperBound(), 0x200000FFu);
}

TEST(ParameterGroup, IdentifiersAreExactEntriesComeOnceAndFilteredStructuresAreLeftOut)
{
    CParameterDictionary dictionary;
    BuildIndexDictionary(dictionary);
    CParameterGroup group;
    CParameterGroupRange range;
    range.Set("R", 0x2001, 0, 0x2001, 255);
    group.SetMemberPosition("P2001", 0);  // also within the range: once
    group.AddRange(range, 1);
    group.SetMemberPosition("p2003", 2);  // letter case differs: no member
    group.SetMemberPosition("Record", 3);
    group.SetMemberPosition("Record_2", 4);
    group.BuildParameterList(dictionary);
    // The list follows the dictionary and not the positions: P2001 has position 0 and still comes
    // last. Naming "Record" brings in the structure alone; Record_0 and Record_1 stay out because
    // nothing names them.
    EXPECT_EQ(MemberNames(group), (std::vector<CStdStr>{"Record", "Record_2", "P2001"}));
    EXPECT_FALSE(group.IsMember(nullptr));

    // Only 0x1FFF sub 0 and 0x2001 sub 0 pass the filter: the RECORD has no visible sub-entry.
    dictionary.GetFilter().AddIndex(0x1FFF, 0);
    dictionary.GetFilter().AddIndex(0x2001, 0);
    // The list is built anew, so members of the first build that the filter hides must be gone.
    // Record_2 drops out because sub-index 2 of 0x2000 is not in the filter.
    group.BuildParameterList(dictionary);
    EXPECT_EQ(MemberNames(group), (std::vector<CStdStr>{"P2001"}));
}

TEST(ParameterGroup, KindOfAccessTextsAreExact)
{
    const struct
    {
        const char* text;
        int32_t kind;
    } cases[] = {{"Filter", 1},      {"Controller", 2}, {"Axis", 3}, {"AxisStartup", 4},
                 {"AxisTuning", 5}, {"filter", 0},     {"", 0},     {"AxisTuning2", 0}};
    for (const auto& c : cases)
    {
        CParameterGroup group;
        // Starts from a valid kind, 3, so that a refused text is seen to reset the kind to 0 and
        // not merely to leave a new group's value.
        group.SetKindOfAccess("Axis");
        EXPECT_EQ(group.SetKindOfAccess(c.text), c.kind != 0) << c.text;
        EXPECT_EQ(group.GetKindOfAccess(), c.kind) << c.text;
    }
    CParameterGroup group;
    group.SetOrder("Fixed");
    EXPECT_EQ(group.GetFixedOrder(), 1);
    // The order was fixed just before; a text in other letter case turns it off again rather than
    // being ignored.
    group.SetOrder("fixed");
    EXPECT_EQ(group.GetFixedOrder(), 0);
}

TEST(ParameterUnitsList, FindUnitTakesTheFirstInDocumentOrderAndNeverTheEmptyName)
{
    CParameterUnitsList list;
    for (const char* groupName : {"Controller", "Axis"})
    {
        auto group = std::make_unique<CParameterUnits>();
        group->SetUniqueID(groupName);
        // Two groups with two quantities each make four units called "mm", of which the first in
        // each group has the multiplier 0.001.
        for (const char* multiplier : {"0.001", "1"})
        {
            auto quantity = std::make_unique<CParameterPhysicalQuantity>();
            quantity->SetType("Position");
            quantity->Units().push_back(ParameterFixture::Unit("mm", multiplier));
            // A unit with an empty name really exists, so the null result for "" further down is a
            // rule of the search and not a lack of matches.
            quantity->Units().push_back(ParameterFixture::Unit("", "5"));
            group->PhysicalQuantities().push_back(std::move(quantity));
        }
        list.Groups().push_back(std::move(group));
    }
    CParameterUnit* found = list.FindUnit("mm");
    ASSERT_NE(found, nullptr);
    // The address is compared because the multiplier 0.001 occurs in both groups and could not
    // tell the first "mm" from the third.
    EXPECT_EQ(found, list.Groups()[0]->PhysicalQuantities()[0]->Units()[0].get());
    EXPECT_DOUBLE_EQ(found->GetMultiplier(), 0.001);
    EXPECT_EQ(list.FindUnit(""), nullptr);
    EXPECT_EQ(list.FindUnit("MM"), nullptr);
}
