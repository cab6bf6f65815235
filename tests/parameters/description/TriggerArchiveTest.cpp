// The archive forms of triggers, trigger modes, conditions, condition values and attributes:
// round trips, optional members only when flagged, and malformed archives (cut short, counts
// larger than the bytes left), which raise CArchiveException and leave the object empty.
#include "core/archive/Archive.h"
#include "parameters/description/Trigger.h"
#include "parameters/description/TriggerAttribute.h"
#include "parameters/description/TriggerCondition.h"
#include "parameters/description/TriggerConfiguration.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "tests/parameters/model/ParameterTestTypes.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Takes any object with a Serialize method. The parameter is not const because the same Serialize
// both stores and loads, and the archive decides which: one made without bytes stores.
std::vector<uint8_t> Store(auto& object)
{
    CArchive archive;
    object.Serialize(archive);
    return archive.GetData();
}

// Loads the bytes into the object; the bytes left over.
size_t Load(auto& object, const std::vector<uint8_t>& bytes)
{
    // An archive made from bytes makes Serialize load. A CArchiveException passes through to the
    // caller, who can then look at the state the object was left in.
    CArchive archive(bytes);
    object.Serialize(archive);
    return archive.GetRemaining();
}

// Builds a condition with its optional parts present, so that an archive of it runs through each
// of them. The cut test depends on this, since a part missing here would never be cut in the
// middle.
std::unique_ptr<CTriggerCondition> FullCondition()
{
    auto condition = std::make_unique<CTriggerCondition>();
    condition->SetUniqueID("COND_Edge");
    // The watched parameter and channel are null in a new condition and must be created before
    // use. High, Low, Mask and the mode entry exist from the start and are used directly below.
    condition->WatchedParameter() = std::make_unique<CParameterReference>();
    condition->WatchedParameter()->SetIds("PARAM_Watched", "VAR_Member");
    condition->WatchedChannel() = std::make_unique<CRecorderChannelReference>();
    condition->WatchedChannel()->SetUniqueIDRef("CH1");
    // The matching flag for the parameter stays 0, so a mix-up of the two while storing or loading
    // would show.
    condition->SetUsesSelectedChannel(1);
    condition->GetVariableTarget().SetIds("PARAM_TriggerVariable", "");
    condition->SetModeEnumId("RTM_RISING_EDGE");
    condition->ModeEnumEntry()->uniqueID = "RTM_RISING_EDGE";
    condition->ModeEnumEntry()->value.SetValueEntry("1", "", nullptr, nullptr, "1", "0");
    condition->ModeEnumEntry()->labels = ParameterTest::English("Rising edge");
    condition->GetModeTarget().SetIds("PARAM_TriggerMode", "");
    CParameterReference high;
    high.SetIds("PARAM_TriggerHigh", "");
    // The three values take different forms: High has a target parameter and a literal, Low has
    // just the id of an attribute, and Mask has just a literal.
    condition->High()->SetDefault(high, "0x00000400", "");
    condition->Low()->SetValue("", "", "ATTR_Low");
    condition->Mask()->SetValue("0xFFFF", "", "");
    // Not 1, because 1 is what an emptied condition reports; with 2 the tests can tell a loaded or
    // stale value from a cleared one.
    condition->SetBufferKind(2);
    return condition;
}

std::unique_ptr<CTriggerConfiguration> FullConfiguration()
{
    auto configuration = std::make_unique<CTriggerConfiguration>();
    auto attribute = std::make_unique<CTriggerAttribute>();
    attribute->SetUniqueID("ATTR_Low");
    attribute->GetLabels() = ParameterTest::English("Low level");
    // An attribute, unlike a condition, starts out with both references in place, so they are
    // filled without being created.
    attribute->GetChannelReference()->SetUniqueIDRef("CH1");
    attribute->GetParameterReference()->SetIds("PARAM_Level", "");
    configuration->Attributes().push_back(std::move(attribute));
    configuration->Conditions().push_back(FullCondition());
    // A second condition left as constructed puts both extremes, fully set and untouched, into the
    // same archive. It also has no watched channel, which the clone test uses.
    configuration->Conditions().push_back(std::make_unique<CTriggerCondition>());
    return configuration;
}

void FillBase(CTriggerBase& trigger)
{
    // Needed before the next line, which dereferences the configuration.
    trigger.EnsureConfiguration();
    trigger.Configuration()->CopyFrom(*FullConfiguration());
    trigger.ConditionalSupport() = std::make_unique<CParameterConditionalSupport>();
    trigger.ConditionalSupport()->SetUniqueID("CS_Recorder");
    // The reference id and the support object are separate members, stored and checked separately,
    // although both carry the same id here.
    trigger.SetConditionalSupportIDRef("CS_Recorder");
    for (const char* id : {"MODE_Rising", "MODE_Window"})
    {
        auto mode = std::make_unique<CTriggerMode>();
        mode->SetUniqueID(id);
        mode->GetLabels() = ParameterTest::English(id);
        // Each mode gets a configuration of its own, apart from the one of the trigger itself.
        mode->Configuration() = FullConfiguration();
        trigger.Modes().push_back(std::move(mode));
    }
    trigger.Modes().push_back(std::make_unique<CTriggerMode>());  // no configuration
}

// Tests the members that FillBase sets. What a derived trigger adds, such as its id or reference,
// is tested by its own case in ArchiveCases.
bool IsEmptyBase(const CTriggerBase& trigger)
{
    return trigger.Modes().empty() && trigger.GetConfiguration() == nullptr &&
           trigger.GetConditionalSupport() == nullptr &&
           trigger.GetConditionalSupportIDRef().empty();
}

// Hides the class under test behind three functions, so that one loop can run over triggers,
// conditions and attributes, which are handled here without a common base.
struct SArchiveCase
{
    const char* name;
    std::function<std::vector<uint8_t>()> stored;
    // Loads the bytes into a filled object and answers whether it was left empty.
    std::function<bool(const std::vector<uint8_t>&)> loadIsEmpty;
    // Loads the bytes into a fresh object and answers whether it stores them again.
    std::function<bool(const std::vector<uint8_t>&)> storesTheSame;
};

// Builds the functions of one case for the class T. T must be written out at the call, because it
// cannot be deduced from a lambda passed as a std::function. The lambdas capture fill and isEmpty
// by value, since they are called after this function has returned.
template <class T>
SArchiveCase Case(const char* name, std::function<void(T&)> fill, std::function<bool(const T&)> isEmpty)
{
    return SArchiveCase{name,
                        [fill] {
                            T object;
                            fill(object);
                            return Store(object);
                        },
                        [fill, isEmpty](const std::vector<uint8_t>& bytes) {
                            T object;
                            // Filled before loading, so that an empty object afterwards proves the
                            // failed load cleared it; a new object might be empty anyway.
                            fill(object);
                            try
                            {
                                Load(object, bytes);
                            }
                            catch (const CArchiveException&)
                            {
                                // What counts is the state after the exception, so the check is
                                // made here, on the same object.
                                return isEmpty(object);
                            }
                            // A damaged archive that loads without an exception is a failure of
                            // its own, whatever the object then holds.
                            ADD_FAILURE() << "no CArchiveException";
                            return false;
                        },
                        [](const std::vector<uint8_t>& bytes) {
                            T object;
                            // Requires that no bytes are left over and that storing again gives
                            // identical bytes. The && also keeps an object that was loaded
                            // incompletely from being stored and compared.
                            return Load(object, bytes) == 0 && Store(object) == bytes;
                        }};
}

std::vector<SArchiveCase> ArchiveCases()
{
    return {
        Case<CTriggerChannel>(
            "channel trigger",
            [](CTriggerChannel& t) {
                FillBase(t);
                t.GetChannelReference().SetUniqueIDRef("CH1");
            },
            [](const CTriggerChannel& t) { return IsEmptyBase(t) && t.GetChannelReference().GetUniqueIDRef().empty(); }),
        Case<CTrigger>(
            "free trigger",
            [](CTrigger& t) {
                FillBase(t);
                t.SetUniqueID("TRIG_Immediate");
                t.GetLabels() = ParameterTest::English("Immediate");
            },
            [](const CTrigger& t) { return IsEmptyBase(t) && t.GetUniqueID().empty() && t.GetLabel().empty(); }),
        Case<CTriggerParameter>(
            "parameter trigger",
            [](CTriggerParameter& t) {
                FillBase(t);
                t.GetParameterReference().SetIds("PARAM_Position", "VAR_X");
            },
            [](const CTriggerParameter& t) {
                return IsEmptyBase(t) && t.GetParameterReference().GetUniqueIDRef().empty();
            }),
        Case<CTriggerCondition>(
            "condition", [](CTriggerCondition& c) { c.CopyFrom(*FullCondition()); },
            [](const CTriggerCondition& c) {
                // The accessors used below are not available on a const condition. The cast is for
                // reading only; nothing is changed through it.
                auto& e = const_cast<CTriggerCondition&>(c);
                // Emptied means more than new here: Low, High, Mask and the mode entry, which a
                // new condition has, must be gone as well.
                return c.GetUniqueID().empty() && !e.WatchedParameter() && !e.WatchedChannel() && !e.Low() &&
                       !e.High() && !e.Mask() && !e.ModeEnumEntry() && c.GetBufferKind() == 1 &&
                       e.GetVariableTarget().GetUniqueIDRef().empty();
            }),
        Case<CTriggerAttribute>(
            "attribute", [](CTriggerAttribute& a) { a.CopyFrom(*FullConfiguration()->Attributes()[0]); },
            [](const CTriggerAttribute& a) {
                // Both references must be null after a failed load, although a new attribute has
                // them.
                return a.GetUniqueID().empty() && a.GetChannelReference() == nullptr &&
                       a.GetParameterReference() == nullptr && a.GetEntry() == nullptr;
            }),
    };
}
}

TEST(TriggerArchive, StoreThenLoadGivesEqualTriggers)
{
    CTriggerChannel channel;
    FillBase(channel);
    channel.GetChannelReference().SetUniqueIDRef("CH1");
    const std::vector<uint8_t> bytes = Store(channel);

    CTriggerChannel loaded;
    EXPECT_EQ(Load(loaded, bytes), 0u);
    // Comparing the bytes covers the stored members at once; the checks below then name single
    // ones, so that a failure points to its cause.
    EXPECT_EQ(Store(loaded), bytes);
    EXPECT_EQ(loaded.GetClassName(), "CTriggerChannel");
    EXPECT_TRUE(loaded.IsEqual(channel));
    EXPECT_EQ(loaded.GetConditionalSupportIDRef(), "CS_Recorder");
    ASSERT_NE(loaded.ConditionalSupport(), nullptr);
    EXPECT_EQ(loaded.ConditionalSupport()->GetUniqueID(), "CS_Recorder");
    ASSERT_EQ(loaded.Modes().size(), 3u);
    EXPECT_EQ(loaded.Modes()[1]->GetUniqueID(), "MODE_Window");
    EXPECT_EQ(loaded.Modes()[1]->GetLabels().GetLabel(), "MODE_Window");
    // The last mode was added without a configuration, and loading must not create one.
    EXPECT_EQ(loaded.Modes()[2]->GetConfiguration(), nullptr);
    const CTriggerConfiguration& configuration = *loaded.Modes()[0]->GetConfiguration();
    ASSERT_EQ(configuration.Conditions().size(), 2u);
    CTriggerCondition& condition = *configuration.Conditions()[0];
    EXPECT_EQ(condition.GetUniqueID(), "COND_Edge");
    EXPECT_EQ(condition.WatchedParameter()->GetVarDeclarationIDRef(), "VAR_Member");
    EXPECT_EQ(condition.GetWatchedChannel()->GetUniqueIDRef(), "CH1");
    // Only the id of the channel travels in the archive. The reference comes back unbound, with no
    // pointer to a channel.
    EXPECT_EQ(condition.GetWatchedChannel()->GetChannel(), nullptr);
    EXPECT_EQ(condition.UsesSelectedChannel(), 1);
    EXPECT_EQ(condition.UsesSelectedParameter(), 0);
    EXPECT_EQ(condition.GetModeEnumId(), "RTM_RISING_EDGE");
    EXPECT_EQ(condition.ModeEnumEntry()->labels.GetLabel(), "Rising edge");
    EXPECT_EQ(condition.GetModeTarget().GetUniqueIDRef(), "PARAM_TriggerMode");
    EXPECT_EQ(condition.High()->GetValueText(), "0x00000400");
    EXPECT_EQ(condition.High()->GetTarget().GetUniqueIDRef(), "PARAM_TriggerHigh");
    int64_t high = 0;
    // The loaded text "0x00000400" can be read as a number without binding anything first; it
    // gives 0x400, which is 1024.
    ASSERT_TRUE(condition.High()->GetValue()->GetInt64(&high));
    EXPECT_EQ(high, 0x400);
    EXPECT_EQ(condition.Low()->GetAttributeId(), "ATTR_Low");
    EXPECT_EQ(condition.GetBufferKind(), 2);
    const CTriggerAttribute& attribute = *configuration.Attributes()[0];
    EXPECT_EQ(attribute.GetLabels().GetLabel(), "Low level");
    EXPECT_EQ(attribute.GetChannelReference()->GetUniqueIDRef(), "CH1");
    EXPECT_EQ(attribute.GetParameterReference()->GetUniqueIDRef(), "PARAM_Level");

    // Runs the same round trip for the other trigger classes and for a condition and an attribute
    // on their own.
    for (const SArchiveCase& c : ArchiveCases())
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.storesTheSame(c.stored()));
    }
    CTrigger free;
    free.SetUniqueID("TRIG_Immediate");
    free.GetLabels() = ParameterTest::English("Immediate");
    CTrigger freeLoaded;
    Load(freeLoaded, Store(free));
    EXPECT_TRUE(freeLoaded.IsEqual(free));
    EXPECT_EQ(freeLoaded.GetLabel(), "Immediate");
    CTriggerParameter parameter;
    parameter.GetParameterReference().SetIds("PARAM_Position", "VAR_X");
    CTriggerParameter parameterLoaded;
    Load(parameterLoaded, Store(parameter));
    EXPECT_TRUE(parameterLoaded.IsEqual(parameter));
    // IsEqual also takes a trigger of another class and answers false, here for a parameter
    // trigger against a free one.
    EXPECT_FALSE(parameterLoaded.IsEqual(freeLoaded));
}

TEST(TriggerArchive, ConditionsHoldOptionalValuesOnlyWhenFlagged)
{
    CTriggerCondition fresh;
    CTriggerCondition freshLoaded;
    // A condition stored as constructed keeps its own pattern: four parts present and the two
    // watched references absent.
    Load(freshLoaded, Store(fresh));
    EXPECT_NE(freshLoaded.Low(), nullptr);
    EXPECT_NE(freshLoaded.High(), nullptr);
    EXPECT_NE(freshLoaded.Mask(), nullptr);
    EXPECT_NE(freshLoaded.ModeEnumEntry(), nullptr);
    EXPECT_EQ(freshLoaded.WatchedParameter(), nullptr);
    EXPECT_EQ(freshLoaded.WatchedChannel(), nullptr);

    auto partial = FullCondition();
    // Takes out some parts while their neighbours stay. If an absent part were not flagged in the
    // archive, the loader would read the next part's bytes in its place.
    partial->High().reset();
    partial->ModeEnumEntry().reset();
    partial->WatchedParameter().reset();
    CTriggerCondition loaded;
    const std::vector<uint8_t> bytes = Store(*partial);
    EXPECT_EQ(Load(loaded, bytes), 0u);
    EXPECT_EQ(loaded.High(), nullptr);
    EXPECT_EQ(loaded.ModeEnumEntry(), nullptr);
    EXPECT_EQ(loaded.WatchedParameter(), nullptr);
    ASSERT_NE(loaded.Low(), nullptr);
    ASSERT_NE(loaded.Mask(), nullptr);
    EXPECT_EQ(loaded.Mask()->GetValueText(), "0xFFFF");
    EXPECT_EQ(Store(loaded), bytes);
    std::vector<CTriggerConditionValue*> values;
    // Collects pointers to values the condition still owns, so they are valid only as long as it
    // lives. The missing High is skipped, not entered as null, which leaves Low and then Mask.
    loaded.CollectValues(&values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], loaded.Low().get());
    EXPECT_EQ(values[1], loaded.Mask().get());

    // A value without its value object stores and loads without one.
    CTriggerConditionValue bare;
    bare.Clear();
    CTriggerConditionValue bareLoaded;
    Load(bareLoaded, Store(bare));
    EXPECT_EQ(bareLoaded.GetValue(), nullptr);
}

TEST(TriggerArchive, AnAttributesStoredEntryIsReadPastWhenItCannotBeResolved)
{
    CParameterEntry edited;
    SParameterEntryAttributes attributes;
    attributes.uniqueID = "PARAM_Level";
    attributes.index = 0x2100;
    const CParameterSimpleDataType udint = ParameterTest::Simple("UDINT");
    // The attributes hold the address of the type, so udint has to stay alive while the entry uses
    // it.
    attributes.dataType = &udint;
    edited.SetAttributes(attributes);
    edited.GetValue().SetValueEntry("12", "", nullptr, nullptr, "1", "0");
    edited.GetValue().SetDataType(&udint);

    CTriggerAttribute attribute;
    attribute.SetUniqueID("ATTR_Level");
    attribute.GetParameterReference()->SetIds("PARAM_Level", "");
    // Binding the reference by hand gives ResolveEntry the entry to work from.
    attribute.GetParameterReference()->SetTarget(&edited);
    ASSERT_EQ(attribute.ResolveEntry(), 1);
    ASSERT_NE(attribute.GetEntry(), nullptr);
    // The attribute works on a copy, so changes made to it do not reach the entry the reference
    // points to.
    EXPECT_NE(attribute.GetEntry(), &edited);

    CArchive archive;
    attribute.Serialize(archive);
    // A second object follows in the same archive as a marker: it loads correctly only if the
    // attribute before it consumed exactly its own bytes, those of the unused entry included.
    CTriggerCondition after;
    after.SetUniqueID("COND_After");
    after.Serialize(archive);

    // The loaded references are unbound, so the entry is read past and the archive goes on.
    CArchive loading(archive.GetData());
    CTriggerAttribute loaded;
    loaded.Serialize(loading);
    EXPECT_EQ(loaded.GetUniqueID(), "ATTR_Level");
    EXPECT_EQ(loaded.GetEntry(), nullptr);
    CTriggerCondition afterLoaded;
    afterLoaded.Serialize(loading);
    EXPECT_EQ(afterLoaded.GetUniqueID(), "COND_After");
    EXPECT_EQ(loading.GetRemaining(), 0u);

    // A copy has no entry copy either: copied references are unbound.
    CTriggerAttribute copy;
    copy.CopyFrom(attribute);
    EXPECT_EQ(copy.GetEntry(), nullptr);
    EXPECT_EQ(copy.GetParameterReference()->GetTarget(), nullptr);
}

TEST(TriggerArchive, ArchivesCutAtEveryOffsetFailAndLeaveTheObjectEmpty)
{
    for (const SArchiveCase& c : ArchiveCases())
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = c.stored();
        // Runs from an empty archive to one byte short of the whole. The full length is left out
        // because it loads without an exception, which the case would report as a failure.
        for (size_t length = 0; length < bytes.size(); ++length)
        {
            const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
            // Ends the test at the first bad offset instead of reporting each one after it; the
            // message gives the length to look at.
            ASSERT_TRUE(c.loadIsEmpty(cut)) << "cut at " << length << " of " << bytes.size();
        }
    }
}

TEST(TriggerArchive, CountsLargerThanTheBytesLeftFailBeforeAnythingIsAllocated)
{
    struct SCase
    {
        const char* name;
        std::function<void(CArchive&)> write;
    };
    // Each case writes the start of a channel trigger up to the bad number. The order is a flag
    // and the configuration, a flag and the conditional support, the support's reference id, then
    // the mode count. So "mode count" writes two zero flags and an empty text before 0xFFFFFFFF,
    // and "attribute count" sets the first flag to 1 and puts the count right behind it. A change
    // of the stored layout has to be followed here.
    const SCase cases[] = {
        {"attribute count", [](CArchive& a) { a << int32_t(1) << uint32_t(0x7FFFFFFF); }},
        {"condition count", [](CArchive& a) { a << int32_t(1) << uint32_t(0) << uint32_t(0x40000000); }},
        {"mode count", [](CArchive& a) { a << int32_t(0) << int32_t(0) << CStdStr() << uint32_t(0xFFFFFFFF); }},
        {"support cases",
         [](CArchive& a) {
             a << int32_t(0) << int32_t(1);
             a << CStdStr("CS") << int32_t(0) << uint32_t(0x20000000);
         }},
        {"presence flag without its object", [](CArchive& a) { a << int32_t(7); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CArchive stored;
        c.write(stored);
        // Eight more bytes follow, so a bad count meets an archive that is not yet at its end but
        // holds far too little: 0x20000000 support cases against 8 bytes.
        stored << uint32_t(0) << uint32_t(0);
        CTriggerChannel trigger;
        FillBase(trigger);
        CArchive loading(stored.GetData());
        // Expects the archive's own exception. A std::bad_alloc or std::length_error, as reserving
        // memory for the unchecked count could raise, would fail this check.
        EXPECT_THROW(trigger.Serialize(loading), CArchiveException);
        EXPECT_TRUE(IsEmptyBase(trigger));
    }
}

TEST(TriggerArchive, CopiesAndClonesAreDeepAndUnbound)
{
    auto source = std::make_unique<CTriggerChannel>();
    FillBase(*source);
    // Differs from the "CH1" that FullConfiguration sets, so the checks below can tell which
    // reference a configuration ended up with.
    source->GetChannelReference().SetUniqueIDRef("CH2");
    std::unique_ptr<CTriggerBase> clone(source->Clone());
    const std::vector<uint8_t> bytes = Store(*source);
    // The source must store the same bytes after being copied onto itself; clearing before copying
    // would lose its modes and configuration.
    source->CopyFrom(*source);
    EXPECT_EQ(Store(*source), bytes);
    // Destroyed before the clone is examined, so a part still shared between the two would be
    // caught in use.
    source.reset();
    EXPECT_EQ(clone->GetClassName(), "CTriggerChannel");
    ASSERT_EQ(clone->Modes().size(), 3u);
    // The clone handed its own reference to its configurations.
    const CTriggerConfiguration& configuration = *clone->Modes()[0]->GetConfiguration();
    // "CH1" was set when the configuration was built, and the clone's own "CH2" has replaced it in
    // the attribute and in the condition.
    EXPECT_EQ(configuration.Attributes()[0]->GetChannelReference()->GetUniqueIDRef(), "CH2");
    EXPECT_EQ(configuration.Conditions()[0]->GetWatchedChannel()->GetUniqueIDRef(), "CH2");
    // Only a channel reference that exists is replaced; the condition left as constructed has none
    // and gets none.
    EXPECT_EQ(configuration.Conditions()[1]->GetWatchedChannel(), nullptr);
    EXPECT_EQ(clone->GetConfiguration()->Conditions()[0]->High()->GetValueText(), "0x00000400");

    // Value setters.
    CTriggerConditionValue value;
    // The answer 0 does not mean that nothing happened: with three empty texts the value object is
    // still there and holds an empty text.
    EXPECT_EQ(value.SetValue("", "", ""), 0);
    ASSERT_NE(value.GetValue(), nullptr);
    EXPECT_EQ(value.GetValue()->GetValueText(), "");
    CParameterReference target;
    target.SetIds("PARAM_T", "");
    // Here too the target is taken over although the empty text makes the answer 0.
    EXPECT_EQ(value.SetDefault(target, "", ""), 0);
    EXPECT_EQ(value.GetTarget().GetUniqueIDRef(), "PARAM_T");
    EXPECT_EQ(value.GetValueText(), "");
    EXPECT_EQ(value.BindAttribute(nullptr), 0);
}
