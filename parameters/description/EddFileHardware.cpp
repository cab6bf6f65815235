// CEddFile: the inputs and outputs of the DeviceManager section (a whole inputsOutputs group is
// dropped when one of its items is bad) and the DeviceHardware section (potentiometers and
// connectors).
#include "parameters/description/EddFile.h"

#include "parameters/description/AnalogInputsOutputs.h"
#include "parameters/description/Connectors.h"
#include "parameters/description/DeviceHardware.h"
#include "parameters/description/DigitalInputsOutputs.h"
#include "parameters/description/InputsOutputs.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterReference.h"

namespace
{
// The uniqueID and id attributes; the labels are read when there is an id, and their failure
// does not reject the item.
bool ReadIdentity(CXmlHandle& handle, CEddFile& reader, CStdStr* uniqueID, CStdStr* id, CLabels* labels)
{
    // The texts go into the caller's own variables. The item receives them through Set once its
    // other parts have been accepted.
    if (!handle.GetAttributeText("uniqueID", uniqueID) || !handle.GetAttributeText("id", id))
    {
        return false;
    }
    reader.ReadLabels(*labels);
    return true;
}
} // namespace

bool CEddFile::ReadInputsOutputs(CInputsOutputsList& list)
{
    // The five item readers all work on the same inputsOutputs element and fill the same group,
    // which joins the list only when all of them succeed.
    return ForEachChild("inputsOutputs", [&] {
        auto group = std::make_unique<CInputsOutputs>();
        // The || chain stops at the first reader that fails, so a bad digitalInput means the
        // outputs and analog items of this group are not read at all.
        if (!ReadDigitalInputOutputs(*group) || !ReadDigitalInputs(*group) || !ReadDigitalOutputs(*group) ||
            !ReadAnalogInputs(*group) || !ReadAnalogOutputs(*group))
        {
            LogLine("inputsOutputs", "not kept: one of its items is malformed");
            return false;
        }
        list.Elements().push_back(std::move(group));
        return true;
    });
}

// uniqueID, id, mask and polarity are required and direction is optional, but a direction that is
// present and malformed rejects the item.
bool CEddFile::ReadDigitalInputOutputs(CInputsOutputs& group)
{
    return ForEachChild(
        "digitalInputOutput",
        [&] {
            auto item = std::make_unique<CDigitalInputOutput>();
            CStdStr uniqueID;
            CStdStr id;
            CLabels labels;
            bool good = ReadIdentity(m_handle, *this, &uniqueID, &id, &labels) &&
                        ReadReferenceChildren("digitalInputOutput", {"mask", "polarity"},
                                              [&](size_t k) -> CParameterReference& {
                                                  // Index 0 is mask and 1 is polarity, in the order of
                                                  // the name list.
                                                  return k == 0 ? item->GetMask() : item->GetPolarity();
                                              });
            // good is tested first, so the cursor does not step into direction for an item that is
            // already lost.
            if (good && m_handle.GoToChildElement("direction", 0))
            {
                good = ReadParameterReference("", item->GetDirection()) &&
                       ReadDirection("inputDirection", item->GetInputDirection()) &&
                       ReadDirection("outputDirection", item->GetOutputDirection());
                // Done whether or not the direction was good, or the next sibling would be looked
                // for one level too deep.
                m_handle.GoToParentElement();
            }
            if (!good)
            {
                LogLine("digitalInputOutput", "uniqueID, id, mask, polarity or its direction missing or malformed");
                return false;
            }
            // Identity and labels are set last, just before the item moves into the group.
            item->Set(uniqueID, id, labels);
            group.DigitalInputsOutputs().push_back(std::move(item));
            return true;
        },
        true);
}

// A missing child is accepted and leaves the direction untouched. A present one gives its state
// either as a value text or as a reference to an enumeration entry, and must also have a readable
// functionalitySelection.
bool CEddFile::ReadDirection(const CStdStr& childName, CDigitalInputOutputDirection& direction)
{
    if (!m_handle.GoToChildElement(childName, 0))
    {
        return true;
    }
    // Drops what the direction held before, since only one of value and enumeration entry is set
    // below.
    direction.Reset();
    CStdStr value;
    CStdStr enumEntry;
    bool good = ReadLabels(direction.GetLabels());
    // value takes precedence: when it is there, enumEntryIDRef is not looked at.
    if (good && m_handle.GetChildElementText("value", 0, &value))
    {
        direction.SetValue(value);
    }
    else if (good)
    {
        // Without a value the enumeration entry becomes required. If it is missing too, good turns
        // false, an empty reference is stored and functionalitySelection is skipped; the caller
        // then drops the whole item.
        good = m_handle.GoToChildElement("enumEntryIDRef", 0);
        if (good)
        {
            good = m_handle.GetAttributeText("uniqueIDRef", &enumEntry);
            // Only reached when the step down worked, so the cursor goes up exactly as often as it
            // went down.
            m_handle.GoToParentElement();
        }
        direction.SetEnumEntryIDRef(enumEntry);
    }
    good = good && ReadParameterReference("functionalitySelection", direction.GetFunctionalitySelection());
    m_handle.GoToParentElement();
    return good;
}

// Shared by digital inputs and outputs, since a CDigitalOutput can be passed as a CDigitalInput.
// The pin is filled in place, so on a false answer it may be half filled and the caller must not
// keep it.
bool CEddFile::ReadDigitalPin(CDigitalInput& pin)
{
    CStdStr uniqueID;
    CStdStr id;
    CLabels labels;
    bool good = ReadIdentity(m_handle, *this, &uniqueID, &id, &labels) &&
                ReadReferenceChildren("digitalInput", {"functionalitySelection", "functionalityState", "polarity"},
                                      [&](size_t k) -> CParameterReference& {
                                          // The three positions follow the name list above:
                                          // selection, state of the functionality, polarity.
                                          return k == 0   ? pin.GetFunctionalitySelection()
                                                 : k == 1 ? pin.GetFunctionalityState()
                                                          : pin.GetPolarity();
                                      });
    if (good)
    {
        // The result of mask is not looked at, so a pin without a mask is kept; state on the next
        // line is required.
        ReadParameterReference("mask", pin.GetMask());
        good = ReadParameterReference("state", pin.GetState());
    }
    if (!good)
    {
        // The log names the current item through m_item because this method serves two element
        // names.
        LogLine(m_item.Text(), "uniqueID, id, functionalitySelection, functionalityState, polarity or state missing");
        return false;
    }
    pin.Set(uniqueID, id, labels);
    return true;
}

bool CEddFile::ReadDigitalInputs(CInputsOutputs& group)
{
    return ForEachChild(
        "digitalInput",
        [&] {
            auto pin = std::make_unique<CDigitalInput>();
            if (!ReadDigitalPin(*pin))
            {
                return false;
            }
            group.DigitalInputs().push_back(std::move(pin));
            return true;
        },
        true);
}

// Differs from ReadDigitalInputs only in the class it creates and the list it fills; what is
// required of a pin is decided in ReadDigitalPin.
bool CEddFile::ReadDigitalOutputs(CInputsOutputs& group)
{
    return ForEachChild(
        "digitalOutput",
        [&] {
            auto pin = std::make_unique<CDigitalOutput>();
            if (!ReadDigitalPin(*pin))
            {
                return false;
            }
            group.DigitalOutputs().push_back(std::move(pin));
            return true;
        },
        true);
}

// Stores the ID texts as read, with no lookup here. A reference without uniqueIDRef makes
// ReadAnalogInputs reject the input.
bool CEddFile::ReadPotentiometerRefs(CAnalogInput& input)
{
    return ForEachChild("potentiometerIDRef", [&] {
        CStdStr uniqueIDRef;
        if (!m_handle.GetAttributeText("uniqueIDRef", &uniqueIDRef))
        {
            return false;
        }
        auto reference = std::make_unique<CPotentiometerReference>();
        reference->SetPotentiometerIDRef(uniqueIDRef);
        input.Potentiometers().push_back(std::move(reference));
        return true;
    });
}

// Input and output states have different classes, so the caller passes a callback that builds the
// right one. A missing functionalityStates element is accepted and the callback is not called.
bool CEddFile::ReadFunctionalityStates(const std::function<void(int32_t, const CParameterReference&)>& add)
{
    if (!m_handle.GoToChildElement("functionalityStates", 0))
    {
        return true;
    }
    const bool good = ForEachChild("functionalityState", [&] {
        int64_t selection = 0;
        // Lives only for this one element, so the callback has to take what it needs from the
        // reference before it returns.
        CParameterReference reference;
        if (!ReadNumber(true, "selectionValue", 32, &selection) || !ReadParameterReference("", reference))
        {
            LogLine("functionalityState", "no selectionValue, or an ID child without uniqueIDRef");
            return false;
        }
        // Called as soon as a state is read, so states ahead of a bad one have already been added
        // when the answer turns false.
        add(static_cast<int32_t>(selection), reference);
        return true;
    });
    m_handle.GoToParentElement();
    return good;
}

bool CEddFile::ReadAnalogInputs(CInputsOutputs& group)
{
    return ForEachChild(
        "analogInput",
        [&] {
            auto input = std::make_unique<CAnalogInput>();
            CStdStr uniqueID;
            CStdStr id;
            CLabels labels;
            // The && chain reads the parts in order and stops at the first failure. States and
            // potentiometer references go straight into the input, which is harmless on failure
            // because the unfinished input is freed.
            const bool good =
                ReadIdentity(m_handle, *this, &uniqueID, &id, &labels) && ReadPotentiometerRefs(*input) &&
                ReadParameterReference("functionalitySelection", input->GetFunctionalitySelection()) &&
                ReadFunctionalityStates([&](int32_t selection, const CParameterReference& reference) {
                    input->AddFunctionalityState(std::make_unique<CAnalogInputFunctionalityState>(selection, &reference));
                }) &&
                ReadParameterReference("state", input->GetState());
            if (!good)
            {
                LogLine("analogInput", "uniqueID, id, functionalitySelection, a state or state missing or malformed");
                return false;
            }
            input->Set(uniqueID, id, labels);
            group.AnalogInputs().push_back(std::move(input));
            return true;
        },
        true);
}

// Follows ReadAnalogInputs, but an output has no potentiometer references and its states are of
// the output class.
bool CEddFile::ReadAnalogOutputs(CInputsOutputs& group)
{
    return ForEachChild(
        "analogOutput",
        [&] {
            auto output = std::make_unique<CAnalogOutput>();
            CStdStr uniqueID;
            CStdStr id;
            CLabels labels;
            const bool good =
                ReadIdentity(m_handle, *this, &uniqueID, &id, &labels) &&
                ReadParameterReference("functionalitySelection", output->GetFunctionalitySelection()) &&
                ReadFunctionalityStates([&](int32_t selection, const CParameterReference& reference) {
                    output->AddFunctionalityState(
                        std::make_unique<CAnalogOutputFunctionalityState>(selection, &reference));
                }) &&
                ReadParameterReference("state", output->GetState());
            if (!good)
            {
                LogLine("analogOutput", "uniqueID, id, functionalitySelection, a state or state missing or malformed");
                return false;
            }
            output->Set(uniqueID, id, labels);
            group.AnalogOutputs().push_back(std::move(output));
            return true;
        },
        true);
}

// Expects the cursor on the parent of DeviceHardware. A null target or a missing section gives
// false; a failure inside one part still lets the other be read.
bool CEddFile::ReadDeviceHardware(CDeviceHardware* hardware)
{
    if (hardware == nullptr)
    {
        return false;
    }
    SetDetail("Reading device hardware");
    // Both lists are emptied before the section is looked for, so nothing from an earlier read
    // remains when it is missing.
    hardware->Potentiometers().clear();
    hardware->GetConnectors().Groups().clear();
    if (!m_handle.GoToChildElement("DeviceHardware", 0))
    {
        LogLine("DeviceHardware", "missing");
        return false;
    }
    bool good = ReadPotentiometers(*hardware);
    CConnectorsList connectors;
    if (m_handle.GoToChildElement("connectorsList", 0))
    {
        // ReadConnectors stands left of the &&, so the connectors are read even after a bad
        // potentiometer.
        good = ReadConnectors(connectors) && good;
        m_handle.GoToParentElement();
    }
    // Runs in every case: without a connectorsList an empty list is copied, and after a failure
    // the groups accepted so far are copied.
    hardware->GetConnectors().CopyFrom(connectors);
    m_handle.GoToParentElement();
    return good;
}

// A device without a potentiometers element is accepted. Each potentiometer needs both uniqueID
// and id, and the object is created only after both were found.
bool CEddFile::ReadPotentiometers(CDeviceHardware& hardware)
{
    if (!m_handle.GoToChildElement("potentiometers", 0))
    {
        return true;
    }
    const bool good = ForEachChild(
        "potentiometer",
        [&] {
            CStdStr uniqueID;
            CStdStr id;
            if (!m_handle.GetAttributeText("uniqueID", &uniqueID) || !m_handle.GetAttributeText("id", &id))
            {
                LogLine("potentiometer", "no uniqueID or id");
                return false;
            }
            auto potentiometer = std::make_unique<CPotentiometer>();
            potentiometer->SetUniqueID(uniqueID);
            potentiometer->SetId(id);
            hardware.Potentiometers().push_back(std::move(potentiometer));
            return true;
        },
        true);
    m_handle.GoToParentElement();
    return good;
}

// A group needs its uniqueID, a known kindOfAccess and connectors that all read well; otherwise
// the group is dropped with the connectors it had collected.
bool CEddFile::ReadConnectors(CConnectorsList& list)
{
    return ForEachChild(
        "connectors",
        [&] {
            auto group = std::make_unique<CConnectors>();
            CStdStr uniqueID;
            CStdStr kind;
            if (!m_handle.GetAttributeText("uniqueID", &uniqueID) || !m_handle.GetAttributeText("kindOfAccess", &kind) ||
                !ReadConnector(*group))
            {
                LogLine("connectors", "no uniqueID or kindOfAccess, or a malformed connector");
                return false;
            }
            // Checked before the mapping below, which can then treat everything that is not
            // Controller as Axis.
            if (kind != "Controller" && kind != "Axis")
            {
                LogLine("connectors", "kindOfAccess \"" + kind + "\" is neither Controller nor Axis");
                return false;
            }
            group->SetUniqueID(uniqueID);
            group->SetKindOfAccess(kind == "Controller" ? CConnectors::kController : CConnectors::kAxis);
            list.Groups().push_back(std::move(group));
            return true;
        },
        true);
}

// Unlike the items read through ReadIdentity, a connector is rejected when its labels fail.
bool CEddFile::ReadConnector(CConnectors& connectors)
{
    return ForEachChild("connector", [&] {
        CStdStr uniqueID;
        CStdStr id;
        CStdStr type;
        int64_t index = 0;
        CLabels labels;
        CParameterReference selection;
        auto connector = std::make_unique<CConnector>();
        // Set comes last because it needs all the values and has the final say: it refuses a type
        // that is neither General nor Sensor. Since everything is gathered in locals first, the
        // connector is not touched before that.
        if (!m_handle.GetAttributeText("uniqueID", &uniqueID) || !m_handle.GetAttributeText("id", &id) ||
            !m_handle.GetAttributeText("type", &type) || !ReadNumber(true, "index", 32, &index) ||
            !ReadLabels(labels) || !ReadParameterReference("functionalitySelection", selection) ||
            !connector->Set(uniqueID, id, type, static_cast<int32_t>(index), labels, selection))
        {
            LogLine("connector", "uniqueID, id, index, labels or functionalitySelection missing, or type \"" + type +
                                     "\" is neither General nor Sensor");
            return false;
        }
        connectors.Connectors().push_back(std::move(connector));
        return true;
    });
}
