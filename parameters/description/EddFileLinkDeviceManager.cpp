// CEddFile: the device-manager half of the link pass: the structure members named by the error
// bitfields and the inputs and outputs, the enumeration entries of the I/O directions, the
// potentiometers of the analog inputs, and in each data recorder the parameter selections of its
// channels, the trigger conditions, conditional supports and attributes of its triggers and the
// values of its recorder configurations. Copies are attached, never pointers into the tables.
#include "parameters/description/EddFile.h"

#include "parameters/description/AnalogInputsOutputs.h"
#include "parameters/description/ApplicationProcess.h"
#include "parameters/description/Connectors.h"
#include "parameters/description/DataRecorder.h"
#include "parameters/description/DataRecorderList.h"
#include "parameters/description/DeviceErrors.h"
#include "parameters/description/DeviceHardware.h"
#include "parameters/description/DeviceManager.h"
#include "parameters/description/DigitalInputsOutputs.h"
#include "parameters/description/InputsOutputs.h"
#include "parameters/description/ParameterSelection.h"
#include "parameters/description/RecorderChannel.h"
#include "parameters/description/RecorderConfiguration.h"
#include "parameters/description/RecorderTemplates.h"
#include "parameters/description/Trigger.h"
#include "parameters/description/TriggerAttribute.h"
#include "parameters/description/TriggerCondition.h"
#include "parameters/description/TriggerConfiguration.h"
#include "parameters/description/TriggerGroup.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterDataTypes.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterReference.h"
#include "parameters/model/ParameterTemplates.h"
#include "parameters/model/ParameterUnit.h"

// Links the references held by a device manager to the objects they name and reports whether the
// links succeeded. The member pointers are set from the arguments first, because the helpers below
// read m_types and m_templates instead of taking them as parameters, and they are cleared again at
// the end. Control then runs from error bitfields through inputs and outputs to the data
// recorders, each of which hands its triggers and their conditions down to the helpers. A failed
// link lowers the result but does not stop the pass, so the remaining references are still tried.
bool CEddFile::ResolveDeviceManager(CDeviceManager& manager, CDeviceHardware& hardware, CApplicationProcess& process)
{
    m_types = &process.GetDataTypes();
    m_templates = &process.GetTemplates();
    m_dictionary = &process.GetDictionary();
    m_commErrors = &manager.GetCommErrors();
    bool good = true;
    for (const auto& bitfield : manager.GetDeviceErrors().Bitfields())
    {
        // The link call stands left of && on purpose: with good first, one earlier failure would
        // short-circuit the expression and leave the later references unlinked.
        good = LinkReference(bitfield->GetErrorRegister()) && good;
        good = LinkReference(bitfield->GetWarningMask()) && good;
    }
    for (const auto& group : manager.GetInputsOutputs().Elements())
    {
        for (const auto& pin : group->DigitalInputsOutputs())
        {
            for (CParameterReference* reference : {&pin->GetMask(), &pin->GetPolarity(), &pin->GetDirection()})
            {
                good = LinkReference(*reference) && good;
            }
            for (CDigitalInputOutputDirection* direction : {&pin->GetInputDirection(), &pin->GetOutputDirection()})
            {
                // An entry that is not found leaves the direction as it is.
                if (const CParameterEnumEntry* entry = m_types->FindEnumEntry(direction->GetEnumEntryIDRef()))
                {
                    direction->SetEnumEntry(entry);
                }
                good = LinkReference(direction->GetFunctionalitySelection()) && good;
            }
        }
        for (const auto& input : group->AnalogInputs())
        {
            for (const auto& listed : input->Potentiometers())
            {
                // The first potentiometer with the matching unique ID wins. An ID that matches
                // none leaves the listed entry unchanged and does not lower the result.
                for (const auto& potentiometer : hardware.Potentiometers())
                {
                    if (potentiometer->GetUniqueID() == listed->GetPotentiometerIDRef())
                    {
                        listed->SetPotentiometer(potentiometer.get());
                        break;
                    }
                }
            }
            good = LinkReference(input->GetFunctionalitySelection()) && good;
            good = LinkReference(input->GetState()) && good;
        }
        for (const auto& output : group->AnalogOutputs())
        {
            good = LinkReference(output->GetFunctionalitySelection()) && good;
            good = LinkReference(output->GetState()) && good;
        }
    }
    for (const auto& recorder : manager.GetDataRecorders().GetRecorders())
    {
        good = ResolveDataRecorder(*recorder) && good;
    }
    // These pointers are borrowed from the arguments, so they must not outlive the call. There is
    // no early return above, which is why failed links also reach this point; a new return in the
    // middle would have to clear them too.
    m_types = nullptr;
    m_templates = nullptr;
    m_dictionary = nullptr;
    m_commErrors = nullptr;
    return good;
}

// Works on one recorder with its own templates: selections are copied into channels, triggers are
// resolved one by one, and configuration values are linked. Only triggers and configurations can
// make the result false.
bool CEddFile::ResolveDataRecorder(CDataRecorder& recorder)
{
    bool good = true;
    CRecorderTemplates& templates = recorder.GetTemplates();
    for (const auto& channel : recorder.Channels())
    {
        // Emptying the list first keeps a second pass from appending the same selections again.
        // The copies follow the order of the ID list, and an ID listed twice gives two copies.
        channel->ParameterSelections().clear();
        for (const CStdStr& uniqueID : channel->ParameterSelectionIds())
        {
            // A selection that is not among the templates is passed over.
            if (const CParameterSelection* selection = templates.FindParameterSelection(uniqueID))
            {
                auto copy = std::make_unique<CParameterSelection>();
                copy->CopyFrom(*selection);
                channel->ParameterSelections().push_back(std::move(copy));
            }
        }
    }
    for (const auto& group : recorder.TriggerGroups())
    {
        for (const auto& trigger : group->GetTriggers())
        {
            good = ResolveTrigger(*trigger, templates) && good;
        }
    }
    for (const auto& configuration : recorder.Configurations())
    {
        // A recorder configuration without an inner configuration counts as a failure, but the
        // loop goes on so that the others are still linked.
        if (configuration->GetConfiguration() == nullptr)
        {
            good = false;
            continue;
        }
        good = LinkConfigurationValues(*configuration->GetConfiguration()) && good;
    }
    return good;
}

// Treats the trigger's own configuration and those of its modes alike, then settles the
// conditional support. The support is fetched from m_templates, so this must run while
// ResolveDeviceManager has that pointer set.
bool CEddFile::ResolveTrigger(CTriggerBase& trigger, CRecorderTemplates& templates)
{
    bool good = true;
    // These are plain pointers to objects the trigger and its modes keep owning, so the list is
    // valid only while neither replaces its configuration. Absent configurations are left out
    // here, which spares the loop below a null check.
    std::vector<CTriggerConfiguration*> configurations;
    if (trigger.Configuration())
    {
        configurations.push_back(trigger.Configuration().get());
    }
    for (const auto& mode : trigger.Modes())
    {
        if (mode->Configuration())
        {
            configurations.push_back(mode->Configuration().get());
        }
    }
    for (CTriggerConfiguration* configuration : configurations)
    {
        for (const auto& condition : configuration->Conditions())
        {
            good = ResolveTriggerCondition(*condition) && good;
            // The attributes its values take their value from, each once per configuration.
            std::vector<CTriggerConditionValue*> values;
            condition->CollectValues(&values);
            for (const CTriggerConditionValue* value : values)
            {
                const CStdStr& name = value->GetAttributeId();
                // The lookup sees attributes attached earlier in this same loop. If two conditions
                // of one configuration both name attribute A, the first attaches a copy and the
                // second skips it, while another configuration naming A gets its own copy. A name
                // found in neither place is passed over without failing.
                if (name.empty() || configuration->FindAttribute(name) != nullptr)
                {
                    continue;
                }
                for (const auto& attribute : templates.TriggerAttributes())
                {
                    if (attribute->GetUniqueID() == name)
                    {
                        auto copy = std::make_unique<CTriggerAttribute>();
                        copy->CopyFrom(*attribute);
                        configuration->Attributes().push_back(std::move(copy));
                        break;
                    }
                }
            }
        }
    }
    // A named support takes precedence over one already held by the trigger. If the name is
    // unknown the result turns false, but a support already present stays and is still linked
    // below.
    if (!trigger.GetConditionalSupportIDRef().empty())
    {
        const CParameterConditionalSupport* support =
            m_templates->FindConditionalSupport(trigger.GetConditionalSupportIDRef());
        if (support == nullptr)
        {
            good = false;
        }
        else
        {
            // The clone belongs to the trigger, so linking it afterwards changes this copy and not
            // the template that other triggers may name.
            trigger.ConditionalSupport().reset(support->Clone());
        }
    }
    // This has to follow the lookup above, since it covers both a support the trigger already had
    // and a clone attached just now.
    if (trigger.ConditionalSupport())
    {
        good = LinkConditionalSupport(*trigger.ConditionalSupport()) && good;
    }
    return good;
}

// A condition without a mode ID is valid and stays as it is. Unlike the input and output
// directions, an ID that is given but not found is a failure here.
bool CEddFile::ResolveTriggerCondition(CTriggerCondition& condition)
{
    if (condition.GetModeEnumId().empty())
    {
        return true;
    }
    const CParameterEnumEntry* entry = m_types->FindEnumEntry(condition.GetModeEnumId());
    if (entry == nullptr)
    {
        return false;
    }
    condition.ModeEnumEntry().reset(entry->Clone());
    return true;
}
