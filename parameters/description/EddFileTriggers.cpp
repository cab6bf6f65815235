// CEddFile: the trigger groups of a dataRecorder (triggerGroupSelection): channel triggers, one per
// channel of a channel selection; parameter triggers, one per parameter of a parameter selection;
// free triggers; their modes and the trigger conditions they take from the recorder's templates.
#include "parameters/description/EddFile.h"

#include "parameters/description/DataRecorder.h"
#include "parameters/description/ParameterSelection.h"
#include "parameters/description/RecorderChannel.h"
#include "parameters/description/RecorderTemplates.h"
#include "parameters/description/Trigger.h"
#include "parameters/description/TriggerCondition.h"
#include "parameters/description/TriggerConfiguration.h"
#include "parameters/description/TriggerGroup.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterReference.h"

namespace
{
// The copies a clone of the trigger makes of template conditions, for the bound on them.
size_t ConditionCopies(const CTriggerBase& trigger)
{
    // A trigger may have no configuration of its own, as when its conditions sit in its modes; it
    // then counts 0 here.
    size_t count = trigger.GetConfiguration() != nullptr ? trigger.GetConfiguration()->Conditions().size() : 0;
    for (const auto& mode : trigger.Modes())
    {
        count += mode->GetConfiguration() != nullptr ? mode->GetConfiguration()->Conditions().size() : 0;
    }
    // The one added is for the trigger itself, so a clone without conditions still counts. Two
    // modes with 3 conditions each and no own configuration give 0 + 3 + 3 + 1 = 7.
    return count + 1;
}
} // namespace

// The recorder's templates have to be filled before this runs, because selections and conditions
// are looked up in them by uniqueID while the groups are read. Unlike the buffer or the channels,
// a missing triggerGroupSelection is an error.
bool CEddFile::ReadTriggerGroups(CDataRecorder& recorder)
{
    if (!m_handle.GoToChildElement("triggerGroupSelection", 0))
    {
        LogLine("dataRecorder", "no triggerGroupSelection");
        return false;
    }
    const bool good = ForEachChild("triggerGroup", [&] {
        CTriggerGroup group;
        if (!ReadTriggerGroup(group, recorder.GetTemplates()))
        {
            return false;
        }
        recorder.TriggerGroups().emplace_back(group.Clone());
        return true;
    });
    m_handle.GoToParentElement();
    return good;
}

// Enters triggerSelection and takes up to three sources of triggers from it in a fixed order:
// channels, parameters, free triggers. Each source is optional. The triggers are added as they are
// read, so a failed group may hold some of them; ReadTriggerGroups does not store it.
bool CEddFile::ReadTriggerGroup(CTriggerGroup& group, CRecorderTemplates& templates)
{
    group.Clear();
    CStdStr uniqueID;
    CLabels labels;
    if (!m_handle.GetAttributeText("uniqueID", &uniqueID) || !ReadLabels(labels) ||
        !m_handle.GoToChildElement("triggerSelection", 0))
    {
        LogLine("triggerGroup", "no uniqueID or triggerSelection, or a label without lang");
        return false;
    }
    bool good = true;
    if (m_handle.GoToChildElement("channelSelectionIDRef", 0))
    {
        good = ReadChannelTriggers(group, templates);
        m_handle.GoToParentElement();
    }
    if (good && m_handle.GoToChildElement("parameterSelectionIDRef", 0))
    {
        good = ReadParameterTriggers(group, templates);
        m_handle.GoToParentElement();
    }
    // ReadTriggers moves along the siblings of this first trigger. One step up from whichever
    // sibling it stops on leads back to triggerSelection, so a single GoToParentElement is enough.
    if (good && m_handle.GoToChildElement("trigger", 0))
    {
        good = ReadTriggers(group, templates);
        m_handle.GoToParentElement();
    }
    // This leaves triggerSelection, which was entered in the condition at the top. It has to run
    // for a failed source too, since the caller continues from the triggerGroup.
    m_handle.GoToParentElement();
    if (good)
    {
        group.SetUniqueID(uniqueID);
        group.GetLabels().CopyFrom(labels);
    }
    return good;
}

// Reads the modes once into a single trigger and uses it as a pattern: for each channel of the
// selection the reference is exchanged and a clone is added. A selection of 10 channels thus gives
// 10 triggers with the same modes, each with its own copies.
bool CEddFile::ReadChannelTriggers(CTriggerGroup& group, CRecorderTemplates& templates)
{
    CTriggerChannel trigger;
    CStdStr uniqueIDRef;
    if (!m_handle.GetAttributeText("uniqueIDRef", &uniqueIDRef) || !ReadTriggerModes(trigger, templates))
    {
        LogLine("channelSelectionIDRef", "no uniqueIDRef, or its triggerModeSelection is missing or malformed");
        return false;
    }
    // A selection that is not among the templates gives no trigger.
    for (const auto& selection : templates.ChannelSelections())
    {
        if (selection->GetUniqueID() != uniqueIDRef)
        {
            continue;
        }
        for (const auto& reference : selection->References())
        {
            // The cost is claimed before the clone is made, so a small file that multiplies many
            // channels by many conditions is stopped early. With the 7 of a trigger with two modes
            // of 3 conditions, 10 channels claim 70.
            if (!TakeCopies(ConditionCopies(trigger), "channelSelectionIDRef"))
            {
                return false;
            }
            // The reference has to be in place before Clone, which copies the trigger as it
            // stands; the next round overwrites it without touching the clones already added.
            trigger.GetChannelReference().CopyFrom(*reference);
            trigger.SetChannelReference(*reference);
            group.AddTrigger(std::unique_ptr<CTriggerBase>(trigger.Clone()), true);
        }
        // Only the first selection with this uniqueID is used; a second one with the same id would
        // otherwise double the triggers.
        break;
    }
    return true;
}

// The counterpart of ReadChannelTriggers for parameters: one pattern trigger, one clone for each
// parameter of the selection, and the same claim before each clone.
bool CEddFile::ReadParameterTriggers(CTriggerGroup& group, CRecorderTemplates& templates)
{
    CTriggerParameter trigger;
    CStdStr uniqueIDRef;
    if (!m_handle.GetAttributeText("uniqueIDRef", &uniqueIDRef) || !ReadTriggerModes(trigger, templates))
    {
        LogLine("parameterSelectionIDRef", "no uniqueIDRef, or its triggerModeSelection is missing or malformed");
        return false;
    }
    const CParameterSelection* selection = templates.FindParameterSelection(uniqueIDRef);
    // As with channels, a selection that is not among the templates gives no trigger and is not an
    // error.
    if (selection == nullptr)
    {
        return true;
    }
    for (const auto& parameter : selection->GetParameters())
    {
        if (!TakeCopies(ConditionCopies(trigger), "parameterSelectionIDRef"))
        {
            return false;
        }
        trigger.GetParameterReference().CopyFrom(*parameter);
        trigger.SetParameterReference(*parameter);
        group.AddTrigger(std::unique_ptr<CTriggerBase>(trigger.Clone()), true);
    }
    return true;
}

bool CEddFile::ReadTriggers(CTriggerGroup& group, CRecorderTemplates& templates)
{
    // The cursor is on the first trigger; this one and every following trigger sibling.
    bool good = true;
    // m_item names the element being read. This loop sets it itself for each trigger and puts the
    // outer value back after each one, before the loop condition is tested, so it is restored on
    // failure as well.
    const SItemName outer = m_item;
    do
    {
        m_item.element = "trigger";
        m_item.named = m_handle.GetAttributeView("uniqueID", &m_item.uniqueID);
        CTrigger trigger;
        good = ReadTrigger(trigger, templates);
        if (good)
        {
            group.AddTrigger(std::unique_ptr<CTriggerBase>(trigger.Clone()), true);
        }
        m_item = outer;
    } while (good && m_handle.GoToNextSiblingElement("trigger"));
    return good;
}

// Clears the trigger, then reads its modes or, failing that, one set of conditions directly below
// it. The uniqueID and labels are stored last, once the conditions are settled.
bool CEddFile::ReadTrigger(CTrigger& trigger, CRecorderTemplates& templates)
{
    trigger.Clear();
    trigger.SetUniqueID("");
    trigger.GetLabels().RemoveAll();
    CStdStr uniqueID;
    CLabels labels;
    if (!m_handle.GetAttributeText("uniqueID", &uniqueID) || !ReadLabels(labels))
    {
        LogLine("trigger", "no uniqueID, or a label without lang");
        return false;
    }
    // False covers both a missing triggerModeSelection and one that cannot be read; in either case
    // the triggerConditionIDRef children of the trigger itself are tried next.
    if (!ReadTriggerModes(trigger, templates))
    {
        // No modes: the trigger has one configuration of its own.
        CTriggerConfiguration configuration;
        if (!ReadTriggerConditionRefs(configuration, templates))
        {
            LogLine("trigger", "neither trigger modes nor trigger conditions can be read");
            return false;
        }
        // The reset drops any former configuration. EnsureConfiguration then has to come before
        // the copy, which goes through the pointer.
        trigger.Configuration().reset();
        trigger.EnsureConfiguration();
        trigger.Configuration()->CopyFrom(configuration);
    }
    CStdStr support;
    // The reference is optional; without it an empty id is set, which also replaces any earlier
    // one.
    if (m_handle.GoToChildElement("conditionalSupportIDRef", 0))
    {
        m_handle.GetAttributeText("uniqueIDRef", &support);
        m_handle.GoToParentElement();
    }
    trigger.SetConditionalSupportIDRef(support);
    trigger.SetUniqueID(uniqueID);
    trigger.GetLabels().CopyFrom(labels);
    return true;
}

// Appends to the trigger's modes and does not empty the list first, so the callers pass a trigger
// that is new or just cleared. The cursor returns to the calling element whether or not the modes
// could be read.
bool CEddFile::ReadTriggerModes(CTriggerBase& trigger, CRecorderTemplates& templates)
{
    if (!m_handle.GoToChildElement("triggerModeSelection", 0))
    {
        return false;
    }
    const bool good = ForEachChild("triggerMode", [&] {
        CTriggerMode mode;
        if (!ReadTriggerMode(mode, templates))
        {
            return false;
        }
        trigger.Modes().emplace_back(mode.Clone());
        return true;
    });
    m_handle.GoToParentElement();
    return good;
}

bool CEddFile::ReadTriggerMode(CTriggerMode& mode, CRecorderTemplates& templates)
{
    mode.Configuration().reset();
    CStdStr uniqueID;
    CLabels labels;
    // The configuration is built apart and moved into the mode at the end, so a mode that failed
    // has no configuration rather than a partial one.
    auto configuration = std::make_unique<CTriggerConfiguration>();
    if (!m_handle.GetAttributeText("uniqueID", &uniqueID) || !ReadLabels(labels) ||
        !ReadTriggerConditionRefs(*configuration, templates))
    {
        LogLine("triggerMode", "no uniqueID, a label without lang, or a malformed triggerConditionIDRef");
        return false;
    }
    mode.SetUniqueID(uniqueID);
    mode.GetLabels().CopyFrom(labels);
    mode.Configuration() = std::move(configuration);
    return true;
}

// Gives the configuration its own copy of every template condition, then lets each
// triggerConditionIDRef overwrite the values of the copy it names. With templates A, B and C and
// one reference to B, the result has three conditions: B with the new values, A and C as in the
// templates. The templates themselves stay unchanged.
bool CEddFile::ReadTriggerConditionRefs(CTriggerConfiguration& configuration, CRecorderTemplates& templates)
{
    configuration.Conditions().clear();
    // Every mode copies the full template list, so the work grows as modes times conditions.
    // Claiming the number before copying keeps that product within the bound.
    if (!TakeCopies(templates.TriggerConditions().size(), "triggerConditionIDRef"))
    {
        return false;
    }
    for (const auto& condition : templates.TriggerConditions())
    {
        auto copy = std::make_unique<CTriggerCondition>();
        copy->CopyFrom(*condition);
        configuration.Conditions().push_back(std::move(copy));
    }
    return ForEachChild("triggerConditionIDRef", [&] {
        CStdStr uniqueIDRef;
        if (!m_handle.GetAttributeText("uniqueIDRef", &uniqueIDRef))
        {
            LogLine("triggerConditionIDRef", "no uniqueIDRef");
            return false;
        }
        // The search runs over the copies, not the templates, since the match is about to be
        // changed. With equal ids the first match is taken, and a repeated reference writes to the
        // same copy again.
        for (const auto& condition : configuration.Conditions())
        {
            if (condition->GetUniqueID() == uniqueIDRef)
            {
                return ReadTriggerConditionValues(*condition);
            }
        }
        LogLine("triggerConditionIDRef", "\"" + uniqueIDRef + "\" names no triggerCondition of the templates");
        return false;
    });
}

// Applies one reference to its condition in the order parameter, mode, values. The parameter, the
// mode and the high value are mandatory; low and mask may be left out and then keep what the
// template gave. After a false result the condition may be partly changed.
bool CEddFile::ReadTriggerConditionValues(CTriggerCondition& condition)
{
    CParameterReference reference;
    bool selectedChannel = false;
    bool selectedParameter = false;
    if (!ReadTriggerConditionParam(reference, &selectedChannel, &selectedParameter))
    {
        LogLine("triggerConditionIDRef", "triggerConditionParamValue missing or empty");
        return false;
    }
    // The condition takes ownership of the clone. When the selected channel or parameter is
    // watched, the reference is stored without ids from the file and the two flags carry the
    // choice.
    condition.WatchedParameter().reset(reference.Clone());
    condition.SetUsesSelectedChannel(selectedChannel ? 1 : 0);
    condition.SetUsesSelectedParameter(selectedParameter ? 1 : 0);
    CStdStr modeId;
    bool good = m_handle.GoToChildElement("triggerConditionModeValue", 0);
    // Two levels are entered, and each step back is inside the branch that entered, so the cursor
    // returns to the triggerConditionIDRef from every failure.
    if (good)
    {
        good = m_handle.GoToChildElement("enumEntryIDRef", 0);
        if (good)
        {
            good = m_handle.GetAttributeText("uniqueIDRef", &modeId);
            m_handle.GoToParentElement();
        }
        m_handle.GoToParentElement();
    }
    if (!good)
    {
        LogLine("triggerConditionIDRef", "triggerConditionModeValue without enumEntryIDRef");
        return false;
    }
    condition.SetModeEnumId(modeId);
    // The table points at the condition's own pointers, so a value object created in the loop
    // lands directly in the condition.
    const std::pair<const char*, std::unique_ptr<CTriggerConditionValue>*> values[] = {
        {"triggerConditionHighValue", &condition.High()},
        {"triggerConditionLowValue", &condition.Low()},
        {"triggerConditionMaskValue", &condition.Mask()},
    };
    for (const auto& [name, value] : values)
    {
        CStdStr text;
        CStdStr encoding;
        CStdStr attribute;
        // Tells the mandatory high value from the other two by address; for low and mask the same
        // gaps are passed over with continue.
        const bool high = value == &condition.High();
        if (!m_handle.GoToChildElement(name, 0))
        {
            if (high)
            {
                LogLine("triggerConditionIDRef", "no triggerConditionHighValue");
                return false;
            }
            continue;
        }
        bool present = ReadValueText("value", &text, &encoding);
        // A literal value takes precedence. The triggerAttributeIDRef is consulted only without
        // one, so normally either the text or the attribute id is filled when both are handed to
        // SetValue.
        if (!present && m_handle.GoToChildElement("triggerAttributeIDRef", 0))
        {
            present = m_handle.GetAttributeText("uniqueIDRef", &attribute);
            m_handle.GoToParentElement();
        }
        m_handle.GoToParentElement();
        if (!present)
        {
            if (high)
            {
                LogLine(name, "neither a value nor a triggerAttributeIDRef");
                return false;
            }
            continue;
        }
        // An object copied from the template is kept and only its value is changed, so what the
        // template set in it is not lost by replacing it.
        if (!*value)
        {
            *value = std::make_unique<CTriggerConditionValue>();
        }
        if ((*value)->SetValue(text, encoding, attribute) == 0)
        {
            LogLine(name, "value \"" + text + "\" refused");
            return false;
        }
    }
    return true;
}

// Determines what the condition watches: a named parameter, the selected channel or the selected
// parameter, tried in that order. The two flags are only ever set to true here, so the caller has
// to start them at false.
bool CEddFile::ReadTriggerConditionParam(CParameterReference& reference, bool* selectedChannel,
                                         bool* selectedParameter)
{
    if (!m_handle.GoToChildElement("triggerConditionParamValue", 0))
    {
        return false;
    }
    bool good = true;
    // Once a paramIDRef exists the choice is made: if it lacks its uniqueIDRef the result is
    // false, and the two selected forms are not tried.
    if (m_handle.GoToChildElement("paramIDRef", 0))
    {
        CStdStr uniqueIDRef;
        good = m_handle.GetAttributeText("uniqueIDRef", &uniqueIDRef);
        reference.SetIds(uniqueIDRef, "");
        m_handle.GoToParentElement();
    }
    else if (m_handle.HasChildElement("selectedChannel", 0))
    {
        *selectedChannel = true;
    }
    else if (m_handle.HasChildElement("selectedParameter", 0))
    {
        *selectedParameter = true;
    }
    else
    {
        good = false;
    }
    m_handle.GoToParentElement();
    return good;
}
