// The data recorder description: deep copies of a recorder with channels, templates, trigger
// groups and configurations, the binding of channels and triggers inside a recorder, the
// recorded entry a channel's variable names, and cloned trigger groups.
#include "parameters/description/DataRecorder.h"
#include "parameters/description/DataRecorderList.h"
#include "parameters/description/ParameterSelection.h"
#include "parameters/description/RecorderBuffer.h"
#include "parameters/description/RecorderChannel.h"
#include "parameters/description/RecorderConfiguration.h"
#include "parameters/description/RecorderTemplates.h"
#include "parameters/description/Trigger.h"
#include "parameters/description/TriggerAttribute.h"
#include "parameters/description/TriggerCondition.h"
#include "parameters/description/TriggerConfiguration.h"
#include "parameters/description/TriggerGroup.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterUnit.h"
#include "tests/parameters/model/ParameterTestTypes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// The data type is handed over twice, first with the attributes and then to the value, which
// already holds its text by that time. The identifier doubles as the English label, so
// Entry("PARAM_StatusWord", 0x6041, 0, "UINT", "0x0437") yields an entry at index 0x6041, subindex
// 0, labelled PARAM_StatusWord.
std::unique_ptr<CParameterEntry> Entry(const char* uniqueID, uint16_t index, uint8_t subIndex, const char* type,
                                       const char* value)
{
    const CParameterSimpleDataType dataType = ParameterTest::Simple(type);
    auto entry = std::make_unique<CParameterEntry>();
    SParameterEntryAttributes attributes;
    attributes.uniqueID = uniqueID;
    attributes.index = index;
    attributes.subIndex = subIndex;
    attributes.dataType = &dataType;
    attributes.access = 4;
    attributes.labels = ParameterTest::English(uniqueID);
    entry->SetAttributes(attributes);
    entry->GetValue().SetValueEntry(value, "", nullptr, nullptr, "1", "0");
    entry->GetValue().SetDataType(&dataType);
    return entry;
}

// The device parameters the recorder's references are bound to.
struct SDevice
{
    // The value of this entry names another entry: the upper 16 bits of 0x60410000 are the index
    // 0x6041 of the status word, and the zero bits below give subindex 0. FindRecordedEntry
    // decodes it that way.
    std::unique_ptr<CParameterEntry> variable = Entry("PARAM_Variable1", 0x2010, 1, "UDINT", "0x60410000");
    std::unique_ptr<CParameterEntry> statusWord = Entry("PARAM_StatusWord", 0x6041, 0, "UINT", "0x0437");
    // Shares the index 0x6041 with the status word and differs in the subindex, so a lookup that
    // ignored the subindex would be caught.
    std::unique_ptr<CParameterEntry> statusSub1 = Entry("PARAM_StatusSub1", 0x6041, 1, "UINT", "7");
    // Channel() leaves this entry out of its selection, so a variable naming 0x6064 finds nothing
    // until a test adds a selection for it.
    std::unique_ptr<CParameterEntry> position = Entry("PARAM_Position", 0x6064, 0, "DINT", "-5");
};

// Parameters are added as selected, so the full list and the selected list have the same length.
// The references carry identifiers without targets; BindSelections has to run before entries can
// be collected from them. An empty user level list means that the selection is not restricted to a
// level.
std::unique_ptr<CParameterSelection> Selection(const char* uniqueID, std::initializer_list<const char*> parameters,
                                               std::initializer_list<const char*> userLevels = {})
{
    auto selection = std::make_unique<CParameterSelection>();
    selection->SetUniqueID(uniqueID);
    for (const char* parameter : parameters)
    {
        selection->AddParameter(parameter, true);
    }
    selection->UserLevels().assign(userLevels.begin(), userLevels.end());
    return selection;
}

// Matches references to device entries by unique ID. A reference that names none of the three
// entries keeps the target it had, so running this again after adding a selection is harmless to
// those already bound. The targets are raw pointers to entries that SDevice owns, so the device
// must outlive the use of the channel.
void BindSelections(CRecorderChannel& channel, const SDevice& device)
{
    for (const auto& selection : channel.ParameterSelections())
    {
        for (const auto& reference : selection->GetParameters())
        {
            for (CParameterEntry* entry : {device.statusWord.get(), device.statusSub1.get(), device.position.get()})
            {
                if (entry->GetUniqueID() == reference->GetUniqueIDRef())
                {
                    reference->SetTarget(entry);
                }
            }
        }
    }
}

// The channel comes out bound to device parameters but to no recorder. That second link is made by
// CDataRecorder::Bind or, in tests of a single channel, by SetRecorderParameters.
std::unique_ptr<CRecorderChannel> Channel(int32_t number, const char* uniqueID, const SDevice& device,
                                          const char* bufferIDRef)
{
    auto channel = std::make_unique<CRecorderChannel>();
    // Unlike the sub buffer below, the channel buffer is not marked described, so a test can
    // observe Bind marking it in parameters mode.
    auto buffer = std::make_unique<CRecorderChannelBuffer>();
    buffer->GetReference().SetIds(bufferIDRef, "");
    channel->SetChannelBuffer(std::move(buffer));
    auto subBuffer = std::make_unique<CRecorderChannelSubBuffer>();
    // The sub buffer's identifier is derived from the channel buffer's, for example
    // PARAM_Ch1Buffer_Sub for PARAM_Ch1Buffer, which lets a test check the pair without a second
    // parameter.
    subBuffer->GetReference().SetIds(CStdStr(bufferIDRef) + "_Sub", "");
    subBuffer->SetDescribed(1);
    channel->SubBuffers().push_back(std::move(subBuffer));
    CParameterReference variable;
    variable.SetIds("PARAM_Variable1", "");
    channel->Set(number, uniqueID, ParameterTest::English(uniqueID), variable);
    // The local reference carries identifiers alone, so the target is set on the reference the
    // channel returns, and this has to follow Set.
    channel->GetVariableReference()->SetTarget(device.variable.get());
    channel->ParameterSelectionIds() = {"SEL_STATUS"};
    // This selection is a separate object from the one with the same identifier in the recorder's
    // templates. Binding it here leaves the template's references unbound.
    channel->ParameterSelections().push_back(Selection("SEL_STATUS", {"PARAM_StatusWord", "PARAM_StatusSub1"}));
    BindSelections(*channel, device);
    return channel;
}

// A configuration with an attribute that edits the selected channel's entry and a condition whose
// high value comes from that attribute.
std::unique_ptr<CTriggerConfiguration> EdgeConfiguration()
{
    auto configuration = std::make_unique<CTriggerConfiguration>();
    auto attribute = std::make_unique<CTriggerAttribute>();
    attribute->SetUniqueID("ATTR_Threshold");
    configuration->Attributes().push_back(std::move(attribute));
    auto condition = std::make_unique<CTriggerCondition>();
    condition->SetUniqueID("COND_Edge");
    // With this flag the condition watches the channel of the trigger it belongs to, which
    // ExpectBoundInside checks through GetWatchedChannel.
    condition->SetUsesSelectedChannel(1);
    // The three values cover the three outcomes of binding: High names an existing attribute and
    // gets linked to it, Low is the literal 0x10 and has no attribute, and Mask names a missing
    // attribute and stays at null without making Bind fail.
    condition->High()->SetValue("", "", "ATTR_Threshold");
    condition->Low()->SetValue("0x10", "", "");
    condition->Mask()->SetValue("", "", "ATTR_Missing");
    configuration->Conditions().push_back(std::move(condition));
    return configuration;
}

std::unique_ptr<CTriggerBase> ChannelTrigger(const char* channel)
{
    auto trigger = std::make_unique<CTriggerChannel>();
    trigger->GetChannelReference().SetUniqueIDRef(channel);
    auto mode = std::make_unique<CTriggerMode>();
    mode->SetUniqueID("MODE_Rising");
    mode->Configuration() = EdgeConfiguration();
    trigger->Modes().push_back(std::move(mode));
    // Runs last, once the reference has its channel identifier and the mode has its configuration.
    // Earlier there would be no attribute or condition to pass the channel reference on to.
    trigger->PropagateReference();
    return trigger;
}

// This trigger depends on neither a channel nor a parameter, so its source counts as available
// without any binding.
std::unique_ptr<CTriggerBase> FreeTrigger(const char* uniqueID)
{
    auto trigger = std::make_unique<CTrigger>();
    trigger->SetUniqueID(uniqueID);
    trigger->EnsureConfiguration();
    return trigger;
}

// The reference gets an identifier but no target. Binding such a trigger still succeeds, and the
// reference remains unbound.
std::unique_ptr<CTriggerBase> ParameterTrigger(const char* uniqueIDRef)
{
    auto trigger = std::make_unique<CTriggerParameter>();
    trigger->GetParameterReference().SetIds(uniqueIDRef, "");
    return trigger;
}

// Buffer mode or parameters mode; two channels, templates, one trigger group with four triggers
// (two selected) and one recorder configuration.
std::unique_ptr<CDataRecorder> Recorder(const SDevice& device, bool bufferMode)
{
    auto recorder = std::make_unique<CDataRecorder>();
    // The mode follows from which part is marked described: the buffer gives buffer mode, the
    // recorder parameters give parameters mode. One of the two is marked here, and Bind reads
    // these marks when it links the channels.
    if (bufferMode)
    {
        recorder->GetBuffer().Reference(CRecorderBuffer::paramBuffer).SetIds("PARAM_Buffer", "");
        recorder->GetBuffer().SetDescribed(1);
    }
    else
    {
        recorder->GetRecorderParameters().Reference(CRecorderParameters::paramRecorderControlWord).SetIds("PARAM_Ctrl", "");
        recorder->GetRecorderParameters().SetDescribed(1);
    }
    CRecorderTemplates& templates = recorder->GetTemplates();
    templates.ParameterSelections().push_back(Selection("SEL_STATUS", {"PARAM_StatusWord", "PARAM_StatusSub1"}));
    auto channelSelection = std::make_unique<CRecorderChannelSelection>();
    channelSelection->SetUniqueID("CHSEL_All");
    for (const char* id : {"CH1", "CH2"})
    {
        channelSelection->References().push_back(std::make_unique<CRecorderChannelReference>());
        channelSelection->References().back()->SetUniqueIDRef(id);
    }
    templates.ChannelSelections().push_back(std::move(channelSelection));
    // The templates use the same identifiers as the attribute and condition inside the channel
    // triggers, yet they are separate objects. Triggers link to the attribute of their own
    // configuration, not to this one.
    templates.TriggerAttributes().push_back(std::make_unique<CTriggerAttribute>());
    templates.TriggerAttributes().back()->SetUniqueID("ATTR_Threshold");
    templates.TriggerConditions().push_back(std::make_unique<CTriggerCondition>());
    templates.TriggerConditions().back()->SetUniqueID("COND_Edge");

    recorder->Channels().push_back(Channel(0, "CH1", device, "PARAM_Ch1Buffer"));
    recorder->Channels().push_back(Channel(1, "CH2", device, "PARAM_Ch2Buffer"));

    auto group = std::make_unique<CTriggerGroup>();
    group->SetUniqueID("TG_Standard");
    // The positions matter. ExpectBoundInside casts triggers 0 and 1 to channel triggers, and the
    // selected ones sit at 0 and 3, so the second selected trigger is not the second trigger of
    // the group. A new trigger belongs at the end.
    group->AddTrigger(ChannelTrigger("CH1"), true);
    group->AddTrigger(ChannelTrigger("CH2"), false);
    group->AddTrigger(ParameterTrigger("PARAM_Position"), false);
    group->AddTrigger(FreeTrigger("TRIG_Immediate"), true);
    recorder->TriggerGroups().push_back(std::move(group));

    auto configuration = std::make_unique<CRecorderConfiguration>();
    // GetConfiguration can return null, as the selected configuration of a cleared recorder shows,
    // so Reset comes before its result is dereferenced.
    configuration->Reset();
    configuration->GetConfiguration()->SetAttributes("RC_Custom", "Custom", "");
    configuration->SetAcquisitionMode(0);
    recorder->Configurations().push_back(std::move(configuration));
    return recorder;
}

// The trigger must have at least one mode with a configuration, since neither is checked. Among
// the helpers here, ChannelTrigger is the one that adds a mode, so triggers from FreeTrigger or
// ParameterTrigger must not be passed.
const CTriggerConfiguration& ModeConfiguration(const CTriggerBase& trigger)
{
    return *trigger.Modes().front()->GetConfiguration();
}

// Every link of the recorder leads to an object of the recorder itself.
void ExpectBoundInside(const CDataRecorder& recorder)
{
    // Compares addresses rather than identifiers. A copy's link that still led into the source
    // would find a channel also called CH1, and only the address tells them apart. The pointer is
    // not dereferenced, so null simply yields false.
    auto isOwnChannel = [&](const CRecorderChannel* channel) {
        return std::any_of(recorder.Channels().begin(), recorder.Channels().end(),
                           [&](const auto& own) { return own.get() == channel; });
    };
    for (const auto& channel : recorder.Channels())
    {
        EXPECT_EQ(channel->GetRecorder(), &recorder);
    }
    const CTriggerGroup& group = *recorder.TriggerGroups().front();
    for (int i = 0; i < 2; ++i)
    {
        const auto& trigger = static_cast<const CTriggerChannel&>(*group.GetTriggers()[i]);
        const CRecorderChannel* channel = trigger.GetChannelReference().GetChannel();
        // Guards the dereferences that follow. A failed ASSERT leaves this helper alone, so the
        // calling test carries on after it.
        ASSERT_TRUE(isOwnChannel(channel));
        EXPECT_EQ(channel->GetUniqueID(), trigger.GetChannelReference().GetUniqueIDRef());
        const CTriggerConfiguration& configuration = ModeConfiguration(trigger);
        CTriggerAttribute* attribute = configuration.Attributes().front().get();
        EXPECT_EQ(attribute->GetChannelReference()->GetChannel(), channel);
        CTriggerCondition& condition = *configuration.Conditions().front();
        EXPECT_EQ(condition.GetWatchedChannel()->GetChannel(), channel);
        EXPECT_EQ(condition.High()->GetAttribute(), attribute);
        EXPECT_EQ(condition.Mask()->GetAttribute(), nullptr);
        EXPECT_EQ(condition.Low()->GetAttribute(), nullptr);
        // The link between value and attribute runs both ways. The attribute must list its one
        // referring value once, also after a bound recorder was copied, so entries taken over from
        // the source would show up here as a second element.
        ASSERT_EQ(attribute->GetReferringValues().size(), 1u);
        EXPECT_EQ(attribute->GetReferringValues()[0], condition.High().get());
        // Looks for presence and not for a count, because binding a recorder again lists the same
        // attribute on the channel once more.
        const auto& referring = channel->ReferringAttributes();
        EXPECT_NE(std::find(referring.begin(), referring.end(), attribute), referring.end());
    }
}
}

TEST(DataRecorder, ACopySharesNoLinkWithItsSource)
{
    const SDevice device;
    for (const bool bufferMode : {true, false})
    {
        SCOPED_TRACE(bufferMode ? "buffer mode" : "parameters mode");
        auto source = Recorder(device, bufferMode);
        EXPECT_EQ(source->Bind(), 1);
        ExpectBoundInside(*source);

        CDataRecorderList list;
        CDataRecorder* copy = list.AddCopy(*source);
        // The check is made on a copy of a copy. Both the source and the first copy are destroyed
        // before it, so a link left behind by either copying step would point to freed memory.
        CDataRecorderList second;
        second.CopyFrom(list);
        source.reset();  // ASan: nothing of the copies may lead into the source
        // This also destroys the recorder that the pointer copy refers to, so the pointer is set
        // anew from the second list before its next use.
        list.RemoveAll();

        ASSERT_EQ(second.GetRecorders().size(), 1u);
        copy = second.GetRecorders().front().get();
        // Nothing in this test calls Bind on the copies, so the links checked here must have been
        // made by the copying itself.
        ExpectBoundInside(*copy);
        ASSERT_EQ(copy->Channels().size(), 2u);
        const CRecorderChannel& channel = *copy->Channels()[1];
        EXPECT_EQ(channel.GetChannelNumber(), 1);
        EXPECT_EQ(channel.GetLabels().GetLabel(), "CH2");
        EXPECT_EQ(channel.GetChannelBuffer()->GetReference().GetUniqueIDRef(), "PARAM_Ch2Buffer");
        ASSERT_EQ(channel.ParameterSelections().size(), 1u);
        EXPECT_EQ(channel.ParameterSelections()[0]->GetSelectedParameters().size(), 2u);
        // Copied parameter references are unbound until a user of the description binds them.
        EXPECT_EQ(channel.ParameterSelections()[0]->GetParameters()[0]->GetTarget(), nullptr);
        EXPECT_EQ(channel.GetVariableReference()->GetTarget(), nullptr);
        // A channel is linked to the buffer or to the recorder parameters, depending on the mode,
        // and the other link is null. Comparing with the members of the copy shows that the link
        // was not taken over from the source.
        EXPECT_EQ(channel.GetRecorderBuffer(), bufferMode ? &copy->GetBuffer() : nullptr);
        EXPECT_EQ(channel.GetRecorderParameters(), bufferMode ? nullptr : &copy->GetRecorderParameters());
        EXPECT_EQ(copy->GetBuffer().IsDescribed(), bufferMode ? 1 : 0);
        EXPECT_EQ(copy->GetTemplates().FindParameterSelection("SEL_STATUS")->GetParameters().size(), 2u);
        EXPECT_EQ(copy->GetTemplates().ChannelSelections()[0]->References()[1]->GetUniqueIDRef(), "CH2");
        EXPECT_EQ(copy->GetTemplates().TriggerConditions()[0]->GetUniqueID(), "COND_Edge");
        EXPECT_EQ(copy->Configurations()[0]->GetUniqueId(), "RC_Custom");
        // The listed configuration has acquisition mode 0, while the selected one still answers
        // -1. Adding a configuration to the list therefore does not select it.
        EXPECT_EQ(copy->GetSelectedConfiguration().GetAcquisitionMode(), -1);

        const CTriggerGroup& group = *copy->TriggerGroups().front();
        ASSERT_EQ(group.GetSelectedTriggers().size(), 2u);
        // The selection consists of pointers into the group's own trigger list, so copying has to
        // translate them. Positions 0 and 3 were selected in the source and must be selected in
        // the copy, in that order.
        EXPECT_EQ(group.GetSelectedTriggers()[0], group.GetTriggers()[0].get());
        EXPECT_EQ(group.GetSelectedTriggers()[1], group.GetTriggers()[3].get());
        // Binding passes the mode down to the trigger conditions as a buffer kind, 1 in buffer
        // mode and 2 in parameters mode.
        const int expectedKind = bufferMode ? 1 : 2;
        EXPECT_EQ(ModeConfiguration(*group.GetTriggers()[0]).Conditions()[0]->GetBufferKind(), expectedKind);
    }
}

TEST(DataRecorder, CopyingOntoItselfAndClearingLeaveNoDanglingLinks)
{
    const SDevice device;
    auto recorder = Recorder(device, true);
    recorder->Bind();
    // A copy that cleared its target before reading the source would lose the channels and trigger
    // groups here, because both are the same object.
    recorder->CopyFrom(*recorder);
    ExpectBoundInside(*recorder);
    // Clearing reaches beyond the lists: the selected configuration loses its object, and the
    // buffer loses both its described mark and its reference identifier.
    recorder->Clear();
    EXPECT_TRUE(recorder->Channels().empty());
    EXPECT_TRUE(recorder->TriggerGroups().empty());
    EXPECT_TRUE(recorder->GetTemplates().ParameterSelections().empty());
    EXPECT_EQ(recorder->GetSelectedConfiguration().GetConfiguration(), nullptr);
    EXPECT_EQ(recorder->GetBuffer().IsDescribed(), 0);
    EXPECT_EQ(recorder->GetBuffer().Reference(CRecorderBuffer::paramBuffer).GetUniqueIDRef(), "");
    // An emptied recorder binds successfully, as there is no channel or trigger left whose binding
    // could fail.
    EXPECT_EQ(recorder->Bind(), 1);
}

// In parameters mode the channel buffer keeps the reference read from the description (it used to
// be replaced by the channel's emptied buffer reference) and is marked described.
TEST(DataRecorder, ParametersModeKeepsTheChannelBufferReferenceAndMarksItDescribed)
{
    const SDevice device;
    auto recorder = Recorder(device, false);
    EXPECT_EQ(recorder->Channels()[0]->GetBufferReference()->GetUniqueIDRef(), "");
    EXPECT_EQ(recorder->Channels()[0]->GetChannelBuffer()->IsDescribed(), 0);
    ASSERT_EQ(recorder->Bind(), 1);
    for (const auto& channel : recorder->Channels())
    {
        const CRecorderChannelBuffer& buffer = *channel->GetChannelBuffer();
        EXPECT_EQ(buffer.GetReference().GetUniqueIDRef(),
                  channel->GetUniqueID() == "CH1" ? "PARAM_Ch1Buffer" : "PARAM_Ch2Buffer");
        EXPECT_EQ(buffer.IsDescribed(), 1);
        EXPECT_EQ(buffer.GetRecorderParameters(), &recorder->GetRecorderParameters());
        // Binding leaves the sub buffers' references alone too, so CH1 still has
        // PARAM_Ch1Buffer_Sub next to PARAM_Ch1Buffer.
        EXPECT_EQ(channel->SubBuffers()[0]->GetReference().GetUniqueIDRef(), buffer.GetReference().GetUniqueIDRef() + "_Sub");
    }

    // A channel without channel buffer fails the binding in parameters mode only.
    recorder->Channels()[1]->SetChannelBuffer(nullptr);
    EXPECT_EQ(recorder->Bind(), 0);
    // This mark switches the same recorder to buffer mode although its recorder parameters are
    // still described, and there the missing channel buffer of the second channel no longer
    // matters.
    recorder->GetBuffer().SetDescribed(1);
    EXPECT_EQ(recorder->Bind(), 1);

    // Described both ways, the recorder uses buffer mode.
    CDataRecorder both;
    // The source is a temporary that is destroyed at the end of this statement, so whatever the
    // copy uses afterwards has to be its own.
    both.CopyFrom(*Recorder(device, false));
    both.GetBuffer().SetDescribed(1);
    // Copying in parameters mode linked the channel to the recorder parameters. The link is
    // removed by hand, so the null expected below shows that binding in buffer mode does not set
    // it again.
    both.Channels()[0]->SetRecorderParameters(nullptr);
    EXPECT_EQ(both.Bind(), 1);
    EXPECT_EQ(both.Channels()[0]->GetRecorderBuffer(), &both.GetBuffer());
    EXPECT_EQ(both.Channels()[0]->GetRecorderParameters(), nullptr);
}

TEST(DataRecorder, TheRecordedEntryComesFromTheVariablesValue)
{
    const SDevice device;
    struct SCase
    {
        const char* value;
        // True links the channel to recorder parameters, which changes where the subindex is read:
        // 0x60410100 means subindex 1 with the link and subindex 0 without it. The index comes
        // from the upper 16 bits either way.
        bool parametersLink;
        const CParameterEntry* expected;
    };
    const SCase cases[] = {
        {"0x60410000", false, device.statusWord.get()},
        {"0x60410000", true, device.statusWord.get()},
        {"0x60410100", true, device.statusSub1.get()},   // subindex in bits 8 to 15
        {"0x60410100", false, device.statusWord.get()},  // subindex in bits 0 to 7
        {"0x60410001", false, device.statusSub1.get()},
        {"0x60640000", false, nullptr},                  // not among the selected entries
        {"0x60420000", true, nullptr},
    };
    // Declared outside the loop because the channels are given its address and must not outlive
    // it.
    CRecorderParameters parameters;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.value);
        auto channel = Channel(0, "CH1", device, "PARAM_Buffer");
        // The channel's variable reference points to this same entry, so changing the value in
        // place is enough for the lookup to see it. The const device permits this because
        // constness does not extend through a unique_ptr.
        ASSERT_TRUE(device.variable->GetValue().SetValueText(c.value, ""));
        const CParameterSimpleDataType udint = ParameterTest::Simple("UDINT");
        ASSERT_TRUE(device.variable->GetValue().SetDataType(&udint));
        channel->SetRecorderParameters(c.parametersLink ? &parameters : nullptr);
        // Reset for each case, so an entry found in the previous round cannot be mistaken for the
        // result of a failed lookup.
        CParameterEntry* found = nullptr;
        EXPECT_EQ(channel->FindRecordedEntry(&found), c.expected != nullptr ? 1 : 0);
        EXPECT_EQ(found, c.expected);
    }
    auto unbound = Channel(0, "CH1", device, "PARAM_Buffer");
    // Without a target there is no value to take an index from, so the lookup reports 0.
    unbound->GetVariableReference()->SetTarget(nullptr);
    CParameterEntry* found = nullptr;
    EXPECT_EQ(unbound->FindRecordedEntry(&found), 0);
}

TEST(DataRecorder, SelectedEntriesFollowUserLevelsOnlyWhenOneIsGiven)
{
    const SDevice device;
    auto channel = Channel(0, "CH1", device, "PARAM_Buffer");
    channel->ParameterSelections().push_back(Selection("SEL_Expert", {"PARAM_Position"}, {"UL_Expert"}));
    BindSelections(*channel, device);
    // A selected reference without a target contributes no entry, which is why the counts below do
    // not include it.
    channel->ParameterSelections().front()->AddParameter("PARAM_Unbound", true);
    std::vector<CParameterEntry*> entries;
    // An empty user level switches the filter off: two status entries plus the expert's position
    // give 3.
    channel->CollectSelectedEntries(&entries, "");
    EXPECT_EQ(entries.size(), 3u);
    // The count stays at 3 instead of growing to 6, so the call replaces the contents of the
    // vector rather than appending to them.
    channel->CollectSelectedEntries(&entries, "UL_Expert");
    EXPECT_EQ(entries.size(), 3u);
    // The expert selection drops out for another level, while SEL_STATUS names no level and so
    // remains, which leaves its two entries.
    channel->CollectSelectedEntries(&entries, "UL_Service");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1], device.statusSub1.get());

    // A variable naming 0x6064 finds the expert's entry, whatever the user level.
    ASSERT_TRUE(device.variable->GetValue().SetScaledInt64(1.0, 0.0, 0x60640000));
    CParameterEntry* found = nullptr;
    EXPECT_EQ(channel->FindRecordedEntry(&found), 1);
    EXPECT_EQ(found, device.position.get());
}

TEST(DataRecorder, TriggerBindingRules)
{
    const SDevice device;
    auto recorder = Recorder(device, true);
    CTriggerGroup& group = *recorder->TriggerGroups().front();

    // A parameter trigger whose reference is unbound stays so, and binding it succeeds.
    EXPECT_EQ(recorder->BindTrigger(*group.GetTriggers()[2]), 1);
    // A result of 1 from BindTrigger does not mean that the parameter was found. Code that needs
    // the target has to ask IsReferenceBound.
    EXPECT_FALSE(group.GetTriggers()[2]->IsReferenceBound());
    EXPECT_TRUE(group.GetTriggers()[3]->IsSourceAvailable());

    // A channel trigger naming no channel of the recorder fails, its configurations unbound.
    auto stray = ChannelTrigger("CH9");
    EXPECT_EQ(recorder->BindTrigger(*stray), 0);
    EXPECT_EQ(ModeConfiguration(*stray).Conditions()[0]->High()->GetAttribute(), nullptr);
    group.AddTrigger(std::move(stray), false);
    // One channel trigger that fails to bind is enough for the whole recorder to report 0.
    EXPECT_EQ(recorder->Bind(), 0);

    // Every binding lists the attributes again on the channel; the attribute edits a copy of the
    // recorded entry, which the first refresh sets to 0.
    recorder->Bind();
    const CRecorderChannel& first = *recorder->Channels()[0];
    const CTriggerAttribute& attribute = *ModeConfiguration(*group.GetTriggers()[0]).Attributes()[0];
    // The two listings come from the two Bind calls above. The first of them returned 0 because of
    // CH9 and yet bound this trigger, so a failed Bind does not leave the recorder untouched.
    EXPECT_EQ(std::count(first.ReferringAttributes().begin(), first.ReferringAttributes().end(), &attribute), 2);
    ASSERT_NE(attribute.GetEntry(), nullptr);
    EXPECT_EQ(attribute.GetEntry()->GetUniqueID(), "PARAM_StatusWord");
    // Starts at -1 so that the 0 below has to come from the entry. The device's status word holds
    // 0x0437, which shows that the copy does not keep the recorded value.
    int64_t value = -1;
    ASSERT_TRUE(attribute.GetEntry()->GetValue().GetInt64(&value));
    EXPECT_EQ(value, 0);
    EXPECT_NE(attribute.GetEntry(), device.statusWord.get());
    EXPECT_TRUE(group.GetTriggers()[0]->IsSourceAvailable());
    // ChannelTrigger gives the trigger no label of its own; the text matches that of the channel
    // it is bound to.
    EXPECT_EQ(group.GetTriggers()[0]->GetLabel(), "CH1");
    EXPECT_EQ(group.GetTriggers()[1]->GetLabel(), "CH2");

    // A later refresh keeps the edited value.
    auto& editable = const_cast<CTriggerAttribute&>(attribute);
    ASSERT_TRUE(editable.GetEntry()->GetValue().SetScaledInt64(1.0, 0.0, 99));
    EXPECT_EQ(editable.Refresh(), 1);
    ASSERT_TRUE(editable.GetEntry()->GetValue().GetInt64(&value));
    EXPECT_EQ(value, 99);

    CParameterEntry* found = nullptr;
    CRecorderChannelReference none;
    // A null reference and one without an identifier are both answered with 0, and the empty
    // reference is left without a channel.
    EXPECT_EQ(recorder->FindChannel(nullptr), 0);
    EXPECT_EQ(recorder->FindChannel(&none), 0);
    EXPECT_EQ(none.GetChannel(), nullptr);
    EXPECT_EQ(first.FindRecordedEntry(&found), 1);
}

TEST(TriggerGroup, AClonedGroupSelectsTheTriggersEqualToTheSelectedOnes)
{
    CTriggerGroup group;
    group.SetUniqueID("TG");
    group.GetLabels().SetLabel("", "Standard", 0);
    // Each of the three kinds appears twice, once selected and once not. Finding the selected
    // triggers in the clone therefore takes a comparison of content, since the kind alone would be
    // ambiguous.
    group.AddTrigger(ChannelTrigger("CH1"), false);
    group.AddTrigger(ChannelTrigger("CH2"), true);
    group.AddTrigger(ParameterTrigger("PARAM_Position"), true);
    group.AddTrigger(ParameterTrigger("PARAM_StatusWord"), false);
    group.AddTrigger(FreeTrigger("TRIG_A"), false);
    group.AddTrigger(FreeTrigger("TRIG_B"), true);
    std::unique_ptr<CTriggerGroup> clone(group.Clone());
    ASSERT_EQ(clone->GetTriggers().size(), 6u);
    ASSERT_EQ(clone->GetSelectedTriggers().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const CTriggerBase* selected = clone->GetSelectedTriggers()[i];
        EXPECT_TRUE(selected->IsEqual(*group.GetSelectedTriggers()[i]));
        EXPECT_EQ(selected->GetClassName(), group.GetSelectedTriggers()[i]->GetClassName());
        // Equality alone would also hold for a pointer into the source group, so the address is
        // looked up among the clone's own triggers.
        EXPECT_NE(std::find_if(clone->GetTriggers().begin(), clone->GetTriggers().end(),
                               [&](const auto& own) { return own.get() == selected; }),
                  clone->GetTriggers().end());
    }
    // Triggers of different kinds are never equal, nor a channel trigger of another channel.
    EXPECT_FALSE(group.GetTriggers()[0]->IsEqual(*group.GetTriggers()[1]));
    EXPECT_FALSE(group.GetTriggers()[4]->IsEqual(*group.GetTriggers()[2]));
    // The class name is compared without regard to letter case.
    EXPECT_TRUE(group.GetTriggers()[0]->IsKindOf("ctriggerchannel"));
    EXPECT_EQ(clone->GetUniqueID(), "TG");

    // The clone's conditions watch a copy of its own channel reference.
    const auto& configuration = ModeConfiguration(*clone->GetTriggers()[1]);
    // This group belongs to no recorder and is never bound, so the identifier can only have
    // arrived through the channel reference handed down inside the trigger.
    EXPECT_EQ(configuration.Conditions()[0]->GetWatchedChannel()->GetUniqueIDRef(), "CH2");
    EXPECT_EQ(configuration.Attributes()[0]->GetChannelReference()->GetUniqueIDRef(), "CH2");

    CTriggerGroup none;
    none.AddTrigger(FreeTrigger("TRIG_A"), false);
    std::unique_ptr<CTriggerGroup> noneClone(none.Clone());
    // With nothing selected in the source, the clone selects nothing either and does not fall back
    // to its first trigger.
    EXPECT_TRUE(noneClone->GetSelectedTriggers().empty());
}

TEST(RecorderTemplates, FindParameterSelectionMatchesExactlyAndNeverAnEmptyText)
{
    CRecorderTemplates templates;
    // A selection with an empty identifier comes first, so a plain comparison would match it when
    // searching for an empty text.
    templates.ParameterSelections().push_back(Selection("", {}));
    templates.ParameterSelections().push_back(Selection("SEL_A", {"P1"}));
    templates.ParameterSelections().push_back(Selection("SEL_A", {"P2"}));
    EXPECT_EQ(templates.FindParameterSelection(""), nullptr);
    EXPECT_EQ(templates.FindParameterSelection("sel_a"), nullptr);
    // Of two selections with the same identifier the first one in the list wins, here the one at
    // position 1 that holds P1.
    EXPECT_EQ(templates.FindParameterSelection("SEL_A"), templates.ParameterSelections()[1].get());
}

TEST(ParameterSelection, ACopySelectsOnlyWhatTheSourceSelected)
{
    struct SCase
    {
        std::vector<std::pair<const char*, bool>> parameters;  // uniqueIDRef, selected
        std::vector<const char*> selected;
    };
    // The first case has gaps between its selected parameters, so copying just the number of
    // selected ones would pick P1 and P2 instead of P1 and P3. The second must not select anything
    // by default, and the third starts with an unselected parameter.
    const SCase cases[] = {
        {{{"P1", true}, {"P2", false}, {"P3", true}, {"P4", false}}, {"P1", "P3"}},
        {{{"P1", false}, {"P2", false}}, {}},
        {{{"P1", false}, {"P2", true}}, {"P2"}},
    };
    for (const SCase& c : cases)
    {
        CParameterSelection source;
        source.SetUniqueID("SEL");
        for (const auto& [uniqueIDRef, select] : c.parameters)
        {
            source.AddParameter(uniqueIDRef, select);
        }
        CParameterSelection copy;
        copy.AddParameter("Old", true);  // replaced by the copy
        copy.CopyFrom(source);
        ASSERT_EQ(copy.GetParameters().size(), c.parameters.size());
        std::vector<CStdStr> selected;
        for (const CParameterReference* reference : copy.GetSelectedParameters())
        {
            selected.push_back(reference->GetUniqueIDRef());
            EXPECT_NE(std::find_if(copy.GetParameters().begin(), copy.GetParameters().end(),
                                   [&](const auto& own) { return own.get() == reference; }),
                      copy.GetParameters().end())
                << "a selected parameter is one of the copy's own";
        }
        // Compares the order as well as the names, so the copy must list its selected parameters
        // in the same sequence as the source.
        EXPECT_EQ(selected, std::vector<CStdStr>(c.selected.begin(), c.selected.end()));
    }
}
