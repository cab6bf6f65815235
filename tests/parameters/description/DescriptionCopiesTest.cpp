// Deep copies of the description objects: a copy shares nothing with its source (deleting the
// source leaves the copy whole, which AddressSanitizer checks), copying onto itself and between
// classes changes nothing, and the fields that copies leave out are left out.
#include "parameters/description/ApplicationProcess.h"
#include "parameters/description/Connectors.h"
#include "parameters/description/CtoConfigurationList.h"
#include "parameters/description/DataRecorder.h"
#include "parameters/description/DataRecorderList.h"
#include "parameters/description/DeviceDiagnosis.h"
#include "parameters/description/DeviceErrors.h"
#include "parameters/description/DeviceIdentity.h"
#include "parameters/description/DeviceManager.h"
#include "parameters/description/EdsDevice.h"
#include "parameters/description/EsiDevice.h"
#include "parameters/description/InputsOutputs.h"
#include "parameters/description/ParameterCommError.h"
#include "parameters/description/ParameterGroups.h"
#include "parameters/description/ParameterUnits.h"
#include "parameters/description/ParameterUnitsList.h"
#include "parameters/description/RecorderChannel.h"
#include "parameters/description/UserMessage.h"
#include "parameters/model/CanBaudrate.h"
#include "parameters/model/ParameterDataTypes.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterUnit.h"
#include "parameters/model/UserLevels.h"
#include "tests/parameters/model/ParameterFixture.h"

#include <gtest/gtest.h>

using ParameterTest::English;

namespace
{
// Hands back the same object it was given, so it can sit inside another call's argument list, as
// in channel->Set(..., Named(variable, "Channel1Variable")). The second id is left empty and no
// target is bound.
CParameterReference& Named(CParameterReference& reference, const char* uniqueIDRef)
{
    reference.SetIds(uniqueIDRef, "");
    return reference;
}

// A device manager with a diagnosis history, an error bitfield with two errors, an error history
// with a solution, a communication error, inputs and outputs of all five kinds, a data recorder
// with a channel, user levels and the CAN and EtherCAT information.
std::unique_ptr<CDeviceManager> FilledManager()
{
    // ExpectFilled repeats the values set below as literals, so a change here needs the matching
    // change there. Several checks read by index, which makes the order of the push_back and Add
    // calls matter as well.
    auto manager = std::make_unique<CDeviceManager>();
    auto solution = std::make_unique<CEddDeviceErrorSolution>();
    // The wizard kind goes in as text and is read back as a number: "tuning" comes out as 2 in
    // ExpectFilled.
    solution->SetWizardKind("tuning");
    solution->AddEnumEntry("Error_Overcurrent");

    auto diagnosis = std::make_unique<CEddDeviceDiagnosisHistory>();
    diagnosis->SetUniqueID("Diagnosis");
    Named(diagnosis->GetMaximumMessages(), "MaxMessages");
    Named(diagnosis->GetFirstMessageBuffer(), "FirstMessage");
    // The diagnosis history gets a clone because the solution itself is moved into the error
    // history further down. The clone has to be taken before that move, which leaves the pointer
    // null.
    diagnosis->Solutions().emplace_back(solution->Clone());
    manager->GetDiagnosis().Histories().push_back(std::move(diagnosis));

    auto bitfield = std::make_unique<CEddDeviceErrorBitfield>();
    Named(bitfield->GetErrorRegister(), "ErrorRegister");
    Named(bitfield->GetWarningMask(), "WarningMask");
    // Two errors rather than one let the check cover order too: ExpectFilled reads the entry at
    // index 1 and expects bit 7, so bit 3 has to stay in front of it.
    for (int32_t bit : {3, 7})
    {
        auto error = std::make_unique<CEddDeviceError>();
        error->SetBit(bit);
        error->GetLabels().CopyFrom(English("Overcurrent"));
        // Wizards are also named by text and kept as numbers. "diagnostic" is read back as the
        // single entry 0, so a list holding 0 is not the same as an empty list.
        error->AddWizard("diagnostic");
        bitfield->Errors().push_back(std::move(error));
    }
    manager->GetDeviceErrors().Bitfields().push_back(std::move(bitfield));
    auto history = std::make_unique<CEddDeviceErrorHistory>();
    history->SetUniqueID("ErrorHistory");
    Named(history->GetNumberOfErrors(), "NumberOfErrors");
    history->Solutions().push_back(std::move(solution));
    manager->GetDeviceErrors().Histories().push_back(std::move(history));

    auto commError = std::make_unique<CParameterCommError>();
    commError->SetUniqueID("CommError_1");
    commError->SetErrorCode(0x1000000C);
    manager->GetCommErrors().Errors().push_back(std::move(commError));

    auto inputsOutputs = std::make_unique<CInputsOutputs>();
    auto digital = std::make_unique<CDigitalInputOutput>();
    digital->Set("DIO1", "1", English("Pin 1"));
    Named(digital->GetMask(), "DigitalMask");
    digital->GetOutputDirection().SetValue("1");
    // This entry is a local and is gone when the function returns, yet ExpectFilled later reads
    // the label "Output" through the direction. That works only if SetEnumEntry keeps a copy of
    // its own instead of the pointer.
    CParameterEnumEntry enumEntry;
    enumEntry.uniqueID = "Direction_Output";
    enumEntry.labels = English("Output");
    digital->GetOutputDirection().SetEnumEntry(&enumEntry);
    inputsOutputs->DigitalInputsOutputs().push_back(std::move(digital));
    auto digitalInput = std::make_unique<CDigitalInput>();
    Named(digitalInput->GetState(), "InputState");
    inputsOutputs->DigitalInputs().push_back(std::move(digitalInput));
    inputsOutputs->DigitalOutputs().push_back(std::make_unique<CDigitalOutput>());
    auto analogInput = std::make_unique<CAnalogInput>();
    auto potentiometerReference = std::make_unique<CPotentiometerReference>();
    potentiometerReference->SetPotentiometerIDRef("Poti1");
    // Also a local that ends with this function. The reference must hold its own potentiometer for
    // the id "P1" to be readable afterwards.
    CPotentiometer potentiometer;
    potentiometer.SetUniqueID("Poti1");
    potentiometer.SetId("P1");
    potentiometerReference->SetPotentiometer(&potentiometer);
    analogInput->Potentiometers().push_back(std::move(potentiometerReference));
    // One local reference serves both analog states. It is named "AnalogFunction" while the input
    // state is built and still carries that name when the output state takes it.
    CParameterReference stateReference;
    analogInput->AddFunctionalityState(
        std::make_unique<CAnalogInputFunctionalityState>(4, &Named(stateReference, "AnalogFunction")));
    inputsOutputs->AnalogInputs().push_back(std::move(analogInput));
    auto analogOutput = std::make_unique<CAnalogOutput>();
    analogOutput->AddFunctionalityState(std::make_unique<CAnalogOutputFunctionalityState>(2, &stateReference));
    inputsOutputs->AnalogOutputs().push_back(std::move(analogOutput));
    manager->GetInputsOutputs().Elements().push_back(std::move(inputsOutputs));

    // The recorder is filled as a local first and then handed over with AddCopy, so even the
    // source manager holds a copied recorder. Its channel must therefore point back to the stored
    // recorder and not to this local, which ExpectFilled checks.
    CDataRecorder recorder;
    auto channel = std::make_unique<CRecorderChannel>();
    CParameterReference variable;
    channel->Set(1, "Channel1", English("Channel 1"), Named(variable, "Channel1Variable"));
    recorder.Channels().push_back(std::move(channel));
    manager->GetDataRecorders().AddCopy(recorder);

    SUserLevel level;
    level.uniqueID = "Service";
    level.role = "service";
    level.password = CPasswordText("secret-service");
    manager->GetUserLevels().Append(level);
    // The rates are expected in the order they are added: index 1 must give 1000 later, and index
    // 0 is used to compare addresses between source and copy.
    manager->GetCanInformation().AddBaudRate(125);
    manager->GetCanInformation().AddBaudRate(1000);
    manager->GetCanInformation().lssSupported = 1;
    // The FMMU is chosen by text. The checks look at one byte of the resulting inputs table, index
    // 9, to see that the table was filled and later copied.
    manager->GetEtherCatInformation().SetFmmu("Inputs");
    manager->GetEtherCatInformation().SetProductCode(0x00030001);
    return manager;
}

// What a filled manager holds, read through the manager alone.
void ExpectFilled(CDeviceManager& manager)
{
    // A failed ASSERT leaves only this helper, not the test that called it, and it needs a
    // function returning void. The sizes are asserted ahead of many index accesses so that a short
    // list stops the helper instead of being read past its end.
    ASSERT_EQ(manager.GetDiagnosis().Histories().size(), 1u);
    CEddDeviceDiagnosisHistory& diagnosis = *manager.GetDiagnosis().Histories()[0];
    EXPECT_EQ(diagnosis.GetUniqueID(), "Diagnosis");
    EXPECT_EQ(diagnosis.GetMaximumMessages().GetUniqueIDRef(), "MaxMessages");
    EXPECT_EQ(diagnosis.GetFirstMessageBuffer().GetUniqueIDRef(), "FirstMessage");
    ASSERT_EQ(diagnosis.Solutions().size(), 1u);
    EXPECT_EQ(diagnosis.Solutions()[0]->GetEnumEntries(), (std::vector<CStdStr>{"Error_Overcurrent"}));

    ASSERT_EQ(manager.GetDeviceErrors().Bitfields().size(), 1u);
    CEddDeviceErrorBitfield& bitfield = *manager.GetDeviceErrors().Bitfields()[0];
    EXPECT_EQ(bitfield.GetErrorRegister().GetUniqueIDRef(), "ErrorRegister");
    EXPECT_EQ(bitfield.GetWarningMask().GetUniqueIDRef(), "WarningMask");
    ASSERT_EQ(bitfield.Errors().size(), 2u);
    EXPECT_EQ(bitfield.Errors()[1]->GetBit(), 7);
    EXPECT_EQ(bitfield.Errors()[1]->GetLabels().GetLabel(), "Overcurrent");
    EXPECT_EQ(bitfield.Errors()[1]->GetWizards(), (std::vector<int32_t>{0}));
    ASSERT_EQ(manager.GetDeviceErrors().Histories().size(), 1u);
    EXPECT_EQ(manager.GetDeviceErrors().Histories()[0]->GetNumberOfErrors().GetUniqueIDRef(), "NumberOfErrors");
    // This solution is the object moved in by FilledManager, while the one in the diagnosis
    // history is its clone. Checking the kind here and the enum entries there covers both halves
    // of the solution.
    EXPECT_EQ(manager.GetDeviceErrors().Histories()[0]->Solutions()[0]->GetWizardKind(), 2);

    ASSERT_EQ(manager.GetCommErrors().Errors().size(), 1u);
    EXPECT_EQ(manager.GetCommErrors().Errors()[0]->GetErrorCode(), 0x1000000C);

    ASSERT_EQ(manager.GetInputsOutputs().Elements().size(), 1u);
    CInputsOutputs& io = *manager.GetInputsOutputs().Elements()[0];
    ASSERT_EQ(io.DigitalInputsOutputs().size(), 1u);
    CDigitalInputOutput& digital = *io.DigitalInputsOutputs()[0];
    EXPECT_EQ(digital.GetUniqueID(), "DIO1");
    EXPECT_EQ(digital.GetMask().GetUniqueIDRef(), "DigitalMask");
    // The pointer is asserted before it is followed, since a direction can have no enum entry at
    // all, in which case GetEnumEntry gives null.
    ASSERT_NE(digital.GetOutputDirection().GetEnumEntry(), nullptr);
    EXPECT_EQ(digital.GetOutputDirection().GetEnumEntry()->labels.GetLabel(), "Output");
    ASSERT_EQ(io.DigitalInputs().size(), 1u);
    EXPECT_EQ(io.DigitalInputs()[0]->GetState().GetUniqueIDRef(), "InputState");
    EXPECT_EQ(io.DigitalOutputs().size(), 1u);
    ASSERT_EQ(io.AnalogInputs().size(), 1u);
    CAnalogInput& analogInput = *io.AnalogInputs()[0];
    ASSERT_EQ(analogInput.Potentiometers().size(), 1u);
    ASSERT_NE(analogInput.Potentiometers()[0]->GetPotentiometer(), nullptr);
    EXPECT_EQ(analogInput.Potentiometers()[0]->GetPotentiometer()->GetId(), "P1");
    ASSERT_EQ(analogInput.GetFunctionalityStates().size(), 1u);
    EXPECT_EQ(analogInput.GetFunctionalityStates()[0]->GetReference()->GetUniqueIDRef(), "AnalogFunction");
    ASSERT_EQ(io.AnalogOutputs().size(), 1u);
    EXPECT_EQ(io.AnalogOutputs()[0]->GetFunctionalityStates()[0]->GetSelectionValue(), 2);

    ASSERT_EQ(manager.GetDataRecorders().GetRecorders().size(), 1u);
    CDataRecorder& recorder = *manager.GetDataRecorders().GetRecorders()[0];
    ASSERT_EQ(recorder.Channels().size(), 1u);
    EXPECT_EQ(recorder.Channels()[0]->GetUniqueID(), "Channel1");
    // Comparing addresses catches a copy that takes over the back pointer as it stands. Such a
    // channel would look right in its other fields but still point to the recorder of the source,
    // which may already be deleted.
    EXPECT_EQ(recorder.Channels()[0]->GetRecorder(), &recorder) << "the channel belongs to its own recorder";
    EXPECT_EQ(recorder.Channels()[0]->GetVariableReference()->GetUniqueIDRef(), "Channel1Variable");

    ASSERT_EQ(manager.GetUserLevels().GetLevels().size(), 1u);
    // Reveal is needed to compare the real text, because printing the password object gives only
    // the mask.
    EXPECT_EQ(manager.GetUserLevels().GetLevels()[0]->password.Reveal(), "secret-service");
    ASSERT_EQ(manager.GetCanInformation().GetBaudRates().size(), 2u);
    EXPECT_EQ(manager.GetCanInformation().GetBaudRates()[1]->GetKilobitsPerSecond(), 1000);
    EXPECT_EQ(manager.GetCanInformation().lssSupported, 1u);
    EXPECT_EQ(manager.GetEtherCatInformation().GetInputsFmmu()[9], 0x1C);
    EXPECT_EQ(manager.GetEtherCatInformation().GetProductCode(), 0x00030001u);
}
}

TEST(DescriptionCopies, ADeviceManagerCopySharesNothingWithItsSource)
{
    auto source = FilledManager();
    // Checking the source first separates a broken setup from a broken copy: if this call passes
    // and the one after the copy fails, the copy is at fault.
    ExpectFilled(*source);
    CDeviceManager copy;
    copy.CopyFrom(*source);
    // Addresses are compared while both managers are alive. Once the source is deleted its memory
    // can be reused, and a difference in addresses would no longer prove anything. The three
    // samples reach from a direct list down to a potentiometer nested four levels deep.
    EXPECT_NE(copy.GetDeviceErrors().Bitfields()[0].get(), source->GetDeviceErrors().Bitfields()[0].get());
    EXPECT_NE(copy.GetCanInformation().GetBaudRates()[0].get(), source->GetCanInformation().GetBaudRates()[0].get());
    EXPECT_NE(copy.GetInputsOutputs().Elements()[0]->AnalogInputs()[0]->Potentiometers()[0]->GetPotentiometer(),
              source->GetInputsOutputs().Elements()[0]->AnalogInputs()[0]->Potentiometers()[0]->GetPotentiometer());
    // From here on, anything the copy still shared with the source would be a dangling pointer, so
    // the full read that follows touches the copied objects with the source gone.
    source.reset();
    ExpectFilled(copy);
    // A CopyFrom that first clears its target and then reads the source would empty the manager
    // here, because both are the same object.
    copy.CopyFrom(copy);
    ExpectFilled(copy);
    // The password came along and still shows only as a mask.
    EXPECT_EQ(testing::PrintToString(copy.GetUserLevels().GetLevels()[0]->password), "****");
}

TEST(DescriptionCopies, ClearingADeviceManagerKeepsTheEtherCatInformation)
{
    auto manager = FilledManager();
    // A vendor id different from the default is set so that the check after Clear can tell a reset
    // field from an untouched one.
    manager->GetCanInformation().vendorId = 0x12345678;
    manager->Clear();
    EXPECT_TRUE(manager->GetDeviceErrors().Bitfields().empty() && manager->GetDeviceErrors().Histories().empty());
    EXPECT_TRUE(manager->GetDiagnosis().Histories().empty());
    EXPECT_TRUE(manager->GetCommErrors().Errors().empty());
    EXPECT_TRUE(manager->GetInputsOutputs().Elements().empty());
    EXPECT_TRUE(manager->GetDataRecorders().GetRecorders().empty());
    EXPECT_TRUE(manager->GetUserLevels().GetLevels().empty());
    EXPECT_TRUE(manager->GetCanInformation().GetBaudRates().empty());
    // Clear brings the vendor id back to the class constant, not to zero, while lssSupported goes
    // from 1 to 0.
    EXPECT_EQ(manager->GetCanInformation().vendorId, CEdsDevice::kMakerVendorId);
    EXPECT_EQ(manager->GetCanInformation().lssSupported, 0u);
    // The EtherCAT information is the one part that survives: product code and FMMU table still
    // have the values from FilledManager. Code that reuses a cleared manager must set them anew if
    // they are to change.
    EXPECT_EQ(manager->GetEtherCatInformation().GetProductCode(), 0x00030001u);
    EXPECT_EQ(manager->GetEtherCatInformation().GetInputsFmmu()[9], 0x1C);
}

TEST(DescriptionCopies, HistoryCopiesLeaveTheItemsAndTheSecondNumber)
{
    CParameterDictionary dictionary;
    ParameterFixture::BuildDictionary(dictionary);
    CEddDeviceErrorHistory history;
    // The two numbers start differently, 1 and 0. These defaults matter below, where the second
    // number of the copy and both numbers after Reset are compared with them.
    EXPECT_EQ(history.GetFirstNumber(), 1);
    EXPECT_EQ(history.GetSecondNumber(), 0);
    history.SetUniqueID("History");
    history.SetFirstNumber(5);
    // Both numbers are moved off their defaults so that the copy shows which one travels: the
    // first arrives as 5, while 9 is dropped and the copy has the default 0.
    history.SetSecondNumber(9);
    history.Items().push_back(dictionary.FindParameterEntry("Mode"));
    Named(history.GetFirstErrorBuffer(), "FirstError");
    // The source reference is bound to a real entry, so the null target in the copy shows that
    // only the id is carried over. The copy has to be resolved against a dictionary before its
    // buffer can be used.
    history.GetFirstErrorBuffer().SetTarget(dictionary.FindParameterEntry("Gain"));
    std::unique_ptr<CEddDeviceErrorHistory> copy(history.Clone());
    EXPECT_EQ(copy->GetUniqueID(), "History");
    EXPECT_EQ(copy->GetFirstNumber(), 5);
    EXPECT_EQ(copy->GetSecondNumber(), 0);
    EXPECT_TRUE(copy->Items().empty());
    EXPECT_EQ(copy->GetFirstErrorBuffer().GetUniqueIDRef(), "FirstError");
    EXPECT_EQ(copy->GetFirstErrorBuffer().GetTarget(), nullptr) << "copied references are unbound";
    // Reset goes further than dropping the contents: the first number returns to 1, not 0, and the
    // reference loses its bound target.
    history.Reset();
    EXPECT_TRUE(history.GetUniqueID().empty() && history.Items().empty());
    EXPECT_EQ(history.GetFirstNumber(), 1);
    EXPECT_EQ(history.GetSecondNumber(), 0);
    EXPECT_EQ(history.GetFirstErrorBuffer().GetTarget(), nullptr);
}

TEST(DescriptionCopies, DirectionsAndPotentiometersCopyTheirOwnedObjects)
{
    // The target holds an entry and the source has none. Copying must then remove the old entry
    // and its id; copying only what the source has would leave "Direction_Input" beside the new
    // value "0".
    CDigitalInputOutputDirection withEntry;
    CParameterEnumEntry entry;
    entry.uniqueID = "Direction_Input";
    withEntry.SetEnumEntry(&entry);
    withEntry.SetEnumEntryIDRef("Direction_Input");
    CDigitalInputOutputDirection without;
    without.SetValue("0");
    withEntry.CopyFrom(without);
    EXPECT_EQ(withEntry.GetEnumEntry(), nullptr);
    EXPECT_TRUE(withEntry.GetEnumEntryIDRef().empty());
    EXPECT_EQ(withEntry.GetValue(), "0");

    // Reset on the input/output has to reach its nested objects, the owned enum entry of the
    // output direction as well as the direction reference, which counts as not in use afterwards.
    CDigitalInputOutput digital;
    digital.GetOutputDirection().SetValue("1");
    digital.GetOutputDirection().SetEnumEntry(&entry);
    Named(digital.GetDirection(), "Direction");
    digital.Reset();
    EXPECT_TRUE(digital.GetOutputDirection().GetValue().empty());
    EXPECT_EQ(digital.GetOutputDirection().GetEnumEntry(), nullptr);
    EXPECT_FALSE(digital.GetDirection().IsInUse());

    CAnalogInput source;
    auto reference = std::make_unique<CPotentiometerReference>();
    CPotentiometer potentiometer;
    potentiometer.SetUniqueID("Poti");
    reference->SetPotentiometer(&potentiometer);
    source.Potentiometers().push_back(std::move(reference));
    auto copy = std::unique_ptr<CAnalogInput>(source.Clone());
    // Here the copy is deleted and the source has to stay whole, the reverse of the device manager
    // test. A shared potentiometer would be freed with the copy and then read, and freed once
    // more, through the source.
    copy.reset();
    ASSERT_NE(source.Potentiometers()[0]->GetPotentiometer(), nullptr);
    EXPECT_EQ(source.Potentiometers()[0]->GetPotentiometer()->GetUniqueID(), "Poti");
}

TEST(DescriptionCopies, AGroupCopyHasItsRangesButNoMembersUntilBuilt)
{
    CParameterDictionary dictionary;
    ParameterFixture::BuildDictionary(dictionary);
    auto source = std::make_unique<CParameterGroup>();
    source->SetUniqueID("Group");
    source->SetKindOfAccess("AxisTuning");
    source->SetOrder("Fixed");
    source->GetLabels().CopyFrom(English("Tuning"));
    CParameterGroupRange range;
    // The range runs from index 0x2002, subindex 0, to the last subindex of 0x2003. No explicit
    // last subindex is given, only the default constant.
    range.Set("Range", 0x2002, 0, 0x2003, CParameterGroupRange::kDefaultLastSubIndex);
    source->AddRange(range, 1);
    source->AddRange(range, 1);  // an equal range is a range of its own
    source->SetMemberPosition("Mode", 0);
    source->BuildParameterList(dictionary);
    // Three members, although the range was added twice: an entry matched by both ranges, or by a
    // range and by name, appears once in the list.
    ASSERT_EQ(source->GetMembers().size(), 3u);

    CParameterGroups groups;
    groups.Groups().push_back(std::move(source));
    CParameterGroups copies;
    copies.CopyFrom(groups);
    // A real copy has no members, so a self-copy that went through new groups would lose the three
    // built above. The group must be left untouched.
    groups.CopyFrom(groups);
    ASSERT_EQ(groups.Groups().size(), 1u);
    ASSERT_EQ(groups.Groups()[0]->GetMembers().size(), 3u) << "copying onto itself keeps the members";
    // This deletes the source groups, so all that is read from the copy below has to be its own.
    groups.Groups().clear();

    CParameterGroup& copy = *copies.Groups()[0];
    EXPECT_EQ(copy.GetUniqueID(), "Group");
    EXPECT_EQ(copy.GetKindOfAccess(), CParameterGroup::kAxisTuning);
    EXPECT_EQ(copy.GetFixedOrder(), 1);
    EXPECT_EQ(copy.GetLabels().GetLabel(), "Tuning");
    ASSERT_EQ(copy.GetRanges().size(), 2u);
    EXPECT_NE(copy.GetRanges()[0].first.get(), copy.GetRanges()[1].first.get());
    // The bound packs the index into the upper 16 bits and the subindex into the lower ones:
    // 0x2003 shifted left by 16, plus 0xFF, gives 0x200300FF.
    EXPECT_EQ(copy.GetRanges()[1].first->GetUpperBound(), 0x200300FFu);
    EXPECT_EQ(copy.GetRanges()[1].second, 1);
    EXPECT_EQ(copy.GetMemberIdentifiers().at("Mode"), 0);
    EXPECT_TRUE(copy.GetMembers().empty());
    // The copy carries the rules, meaning ranges and named positions, and needs this call with a
    // dictionary to turn them into members. "Mode" at position 0 comes ahead of what the ranges at
    // position 1 bring in.
    copy.BuildParameterList(dictionary);
    std::vector<CStdStr> names;
    for (const CParameterEntryBase* member : copy.GetMembers())
    {
        names.push_back(member->GetUniqueID());
    }
    EXPECT_EQ(names, (std::vector<CStdStr>{"Mode", "Gain", "Flags"}));

    // Members and rules are out of step after this call: the ranges and names are gone, but the
    // three members built earlier are still listed. Empty ranges therefore do not mean an empty
    // member list.
    copy.Reset();
    EXPECT_TRUE(copy.GetUniqueID().empty() && copy.GetRanges().empty() && copy.GetMemberIdentifiers().empty());
    EXPECT_EQ(copy.GetKindOfAccess(), 0);
    EXPECT_EQ(copy.GetFixedOrder(), 1) << "Reset leaves the order flag";
    EXPECT_EQ(copy.GetMembers().size(), 3u) << "and the members";
}

TEST(DescriptionCopies, AUserMessageCloneHasNewElementsOfTheSameClassesAndUnboundReferences)
{
    CParameterDictionary dictionary;
    ParameterFixture::BuildDictionary(dictionary);
    auto source = std::make_unique<CUserMessage>();
    auto label = std::make_unique<CUserMessageLabel>();
    label->GetLabels().CopyFrom(English("Check"));
    source->Elements().push_back(std::move(label));
    CParameterReference reference;
    Named(reference, "Mode");
    auto paramLabel = std::make_unique<CUserMessageParamLabel>();
    paramLabel->SetReference(&reference);
    CParameterEntry* mode = dictionary.FindParameterEntry("Mode");
    SParameterEntryAttributes attributes;
    attributes.uniqueID = "Mode";
    // The attributes are passed as one record, so the id and the entry's current index go along
    // with the new label and keep the entry's identity as it was.
    attributes.index = mode->GetIndex();
    attributes.labels = English("Operating mode");
    mode->SetAttributes(attributes);
    paramLabel->GetReference()->SetTarget(mode);
    source->Elements().push_back(std::move(paramLabel));
    auto variableLabel = std::make_unique<CUserMessageVariableLabel>();
    variableLabel->SetReference(&reference);
    source->Elements().push_back(std::move(variableLabel));
    // A parameter label has no text of its own here; the text is the label of the entry its
    // reference is bound to.
    EXPECT_EQ(source->Elements()[1]->GetText(), "Operating mode");

    std::unique_ptr<CUserMessage> clone(source->Clone());
    ASSERT_EQ(clone->Elements().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NE(clone->Elements()[i].get(), source->Elements()[i].get());
        // Equal class names show that each element is cloned as its own class. The casts below
        // depend on it.
        EXPECT_EQ(clone->Elements()[i]->GetClassName(), source->Elements()[i]->GetClassName());
    }
    // This refers to an object inside the clone, so it stays valid after the source is deleted and
    // sees whatever is later done to the same element through "second".
    const auto& clonedParam = static_cast<CUserMessageParamLabel&>(*clone->Elements()[1]);
    ASSERT_NE(clonedParam.GetReference(), nullptr);
    EXPECT_NE(clonedParam.GetReference(), static_cast<CUserMessageParamLabel&>(*source->Elements()[1]).GetReference());
    EXPECT_EQ(clonedParam.GetReference()->GetUniqueIDRef(), "Mode");
    EXPECT_EQ(clonedParam.GetReference()->GetTarget(), nullptr);
    // An unbound reference gives an empty text, not a failure, so a cloned message can be shown
    // before its references are resolved.
    EXPECT_EQ(clonedParam.GetText(), "") << "until the reference is resolved again";
    source.reset();
    EXPECT_EQ(clone->Elements()[0]->GetText(), "Check");

    // Copies between classes, and onto itself, change nothing.
    CUserMessageElement& first = *clone->Elements()[0];
    CUserMessageElement& second = *clone->Elements()[1];
    CUserMessageElement& third = *clone->Elements()[2];
    // The elements are copied through base class references, so the compiler accepts any pairing.
    // The class check happens at run time, and a mismatch leaves the target as it was.
    first.CopyFrom(second);
    second.CopyFrom(first);
    second.CopyFrom(third);  // a variable label is no parameter label
    third.CopyFrom(second);
    first.CopyFrom(first);
    // A copy that freed its old reference before reading the source would lose "Mode" here, as
    // both are one object.
    second.CopyFrom(second);
    EXPECT_EQ(first.GetText(), "Check");
    ASSERT_NE(clonedParam.GetReference(), nullptr);
    EXPECT_EQ(clonedParam.GetReference()->GetUniqueIDRef(), "Mode");
    ASSERT_NE(static_cast<CUserMessageVariableLabel&>(third).GetReference(), nullptr);
    CUserMessageParamLabel other;
    // The counterpart to the mismatches above: between two parameter labels the copy does take
    // place, and the target gets a reference object of its own.
    other.CopyFrom(second);
    ASSERT_NE(other.GetReference(), nullptr);
    EXPECT_NE(other.GetReference(), clonedParam.GetReference());
    // The qualified call bypasses the virtual override and runs the base version on a label
    // object. It returns null, so a derived class without its own Clone would yield null as well.
    EXPECT_EQ(std::unique_ptr<CUserMessageElement>(CUserMessageElement::CreateByClassName("CUserMessageLabel")
                                                       ->CUserMessageElement::Clone()),
              nullptr)
        << "the base class clones to none";
}

TEST(DescriptionCopies, ListsAndRecordsCopyIntoNewObjectsAndIgnoreThemselves)
{
    // CAN information: the rates are new objects.
    auto eds = std::make_unique<CEdsDevice>();
    eds->AddBaudRate(250);
    eds->vendorId = 0x99;
    CEdsDevice edsCopy;
    edsCopy = *eds;
    // The address is kept to show that self-assignment does nothing at all. Comparing only the
    // value 250 would also pass if the rate had been deleted and created again.
    const CCanBaudrate* rate = eds->GetBaudRates()[0].get();
    *eds = *eds;
    EXPECT_EQ(eds->GetBaudRates()[0].get(), rate);
    eds.reset();
    ASSERT_EQ(edsCopy.GetBaudRates().size(), 1u);
    EXPECT_EQ(edsCopy.GetBaudRates()[0]->GetKilobitsPerSecond(), 250);
    EXPECT_EQ(edsCopy.vendorId, 0x99u);

    // Units groups: with and without quantities.
    CParameterUnitsList units;
    auto group = std::make_unique<CParameterUnits>();
    group->SetUniqueID("AxisUnits");
    group->SetKindOfAccess(CParameterUnits::kAxis);
    // Cloned before a quantity is added, which covers a group with an empty list: id and kind of
    // access still have to arrive.
    std::unique_ptr<CParameterUnits> emptyCopy(group->Clone());
    EXPECT_EQ(emptyCopy->GetUniqueID(), "AxisUnits");
    EXPECT_EQ(emptyCopy->GetKindOfAccess(), CParameterUnits::kAxis);
    EXPECT_TRUE(emptyCopy->PhysicalQuantities().empty());
    auto quantity = std::make_unique<CParameterPhysicalQuantity>();
    quantity->Units().push_back(ParameterFixture::Unit("rpm", "1"));
    group->PhysicalQuantities().push_back(std::move(quantity));
    group->CopyFrom(*group);
    EXPECT_EQ(group->PhysicalQuantities().size(), 1u);
    units.Groups().push_back(std::move(group));
    CParameterUnitsList unitsCopy;
    unitsCopy.CopyFrom(units);
    units.CopyFrom(units);
    EXPECT_EQ(units.Groups().size(), 1u);
    // Taken before RemoveAll empties the list, and afterwards only compared, never followed. The
    // copy was made while this unit existed, so a different address means a different object.
    CParameterUnit* original = units.FindUnit("rpm");
    units.RemoveAll();
    ASSERT_NE(unitsCopy.FindUnit("rpm"), nullptr);
    EXPECT_NE(unitsCopy.FindUnit("rpm"), original);

    // Connectors.
    auto connectors = std::make_unique<CConnectorsList>();
    auto connectorGroup = std::make_unique<CConnectors>();
    connectorGroup->SetUniqueID("Front");
    auto connector = std::make_unique<CConnector>();
    CParameterReference selection;
    // The type is given as the text "Sensor" and comes back from the copy as CConnector::kSensor.
    // The selection reference is a local, named in place by the helper.
    connector->Set("X1", "1", "Sensor", 2, English("X1"), Named(selection, "X1Function"));
    connectorGroup->Connectors().push_back(std::move(connector));
    connectors->Groups().push_back(std::move(connectorGroup));
    CConnectorsList connectorsCopy;
    connectorsCopy.CopyFrom(*connectors);
    connectors->CopyFrom(*connectors);
    EXPECT_EQ(connectors->Groups().size(), 1u);
    connectors.reset();
    ASSERT_EQ(connectorsCopy.Groups()[0]->Connectors().size(), 1u);
    EXPECT_EQ(connectorsCopy.Groups()[0]->Connectors()[0]->GetType(), CConnector::kSensor);
    EXPECT_EQ(connectorsCopy.Groups()[0]->Connectors()[0]->GetFunctionalitySelection().GetUniqueIDRef(), "X1Function");

    // Diagnosis and communication errors onto themselves.
    CDeviceDiagnosis diagnosis;
    // A default-built history is enough, as only the number of elements is checked: a self-copy
    // that cleared its list first would leave 0 instead of 1.
    diagnosis.Histories().push_back(std::make_unique<CEddDeviceDiagnosisHistory>());
    diagnosis.CopyFrom(diagnosis);
    EXPECT_EQ(diagnosis.Histories().size(), 1u);
    CCommErrors errors;
    errors.Errors().push_back(std::make_unique<CParameterCommError>());
    errors.CopyFrom(errors);
    EXPECT_EQ(errors.Errors().size(), 1u);
}

TEST(DescriptionCopies, ResetsOfTheSectionRecords)
{
    CDeviceIdentity identity;
    identity.vendorName = "Maker";
    identity.orderNumber = 4711;
    identity.softwareVersion = 0x2126;
    identity.hardwareVersion = 0x0110;
    identity.applicationNumber = 1;
    identity.applicationVersion = 2;
    identity.productText.CopyFrom(English("Drive"));
    identity.Reset();
    EXPECT_TRUE(identity.vendorName.empty());
    EXPECT_TRUE(identity.productText.GetLabels().empty());
    // One sum checks five numbers at once. The values set above are small and positive, so any
    // left behind shows up; a forgotten applicationVersion alone would give 2.
    EXPECT_EQ(identity.orderNumber + identity.softwareVersion + identity.hardwareVersion + identity.applicationNumber +
                  identity.applicationVersion,
              0u);

    CApplicationProcess process;
    ParameterFixture::BuildDictionary(process.GetDictionary());
    auto group = std::make_unique<CParameterGroup>();
    group->SetMemberPosition("Mode", 0);
    // Building the list ties the group to entries of the same process's dictionary. Clear thus has
    // to empty both ends of this link, with the group referring to entries that go away in the
    // same call.
    group->BuildParameterList(process.GetDictionary());
    process.GetGroups().Groups().push_back(std::move(group));
    process.GetUnits().Groups().push_back(std::make_unique<CParameterUnits>());
    // With this, each of the four parts checked below has at least one element before Clear, so
    // none of the empty results is there from the start.
    process.GetDataTypes().GetEnums().push_back(std::make_unique<CParameterEnumDataType>());
    process.Clear();
    EXPECT_TRUE(process.GetDictionary().GetEntries().empty());
    EXPECT_TRUE(process.GetGroups().Groups().empty());
    EXPECT_TRUE(process.GetUnits().Groups().empty());
    EXPECT_TRUE(process.GetDataTypes().GetEnums().empty());
}
