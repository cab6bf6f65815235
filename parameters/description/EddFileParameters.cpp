// CEddFile: the parameterList (structured parameters, parameters, sub-index ranges and the merge of
// parameters that share an index).
#include "parameters/description/EddFile.h"

#include "core/xml/XmlNumberText.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterAccess.h"
#include "parameters/model/ParameterAllowedValues.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterDataType.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterReference.h"
#include "parameters/model/ParameterSpinnerMode.h"
#include "parameters/model/ParameterUnit.h"
#include "parameters/model/StructuredParameterEntry.h"

#include <string>

// Reads structured and plain parameters from the XML handle into a dictionary, merging those that
// share an index. Both list readers rebuild m_entryOfIndex first, and AddEntry keeps it current,
// so that merging can find the last top-level entry of an index without a search. Structured
// parameters need to be read before plain ones: a plain parameter is then placed below the
// structured entry of its index, whereas a structured one arriving at an occupied index is
// dropped. The readers share the position of m_handle, so whoever steps into a child element must
// step back out. When two entries have the same index, the later one overwrites the earlier in the
// map.
void CEddFile::IndexEntries(const CParameterDictionary& dictionary)
{
    m_entryOfIndex.clear();
    for (const auto& entry : dictionary.GetEntries())
    {
        m_entryOfIndex[entry->GetIndex()] = entry.get();
    }
}

bool CEddFile::ReadStructuredParameters(CParameterDictionary& dictionary)
{
    IndexEntries(dictionary);
    return ForEachChild(
        "structuredParameter",
        [&] {
            auto entry = std::make_unique<CStructuredParameterEntry>();
            if (!ReadStructuredParameter(*entry))
            {
                return false;
            }
            ++m_parametersRead;
            // The first entry of an index is kept. A later structured one is discarded without an
            // error, though it has already been counted in m_parametersRead.
            if (m_entryOfIndex.count(entry->GetIndex()) == 0)
            {
                AddEntry(dictionary, std::move(entry));
            }
            return true;
        },
        true);
}

// The unique ID, index and labels are required, while a missing objectCode just stays empty.
bool CEddFile::ReadStructuredParameter(CStructuredParameterEntry& entry)
{
    entry.Reset();
    CStdStr uniqueID;
    int16_t index = 0;
    CLabels labels;
    CStdStr objectCode;
    if (!m_handle.GetAttributeText("uniqueID", &uniqueID) || !m_handle.GetChildElementInt16("index", &index) ||
        !ReadLabels(labels))
    {
        return false;
    }
    m_handle.GetChildElementText("objectCode", 0, &objectCode);
    // The index is read as a signed 16-bit number and reinterpreted here, so a stored -24576
    // becomes 40960.
    return entry.SetAttributes(uniqueID, static_cast<uint16_t>(index), labels, objectCode) != 0;
}

bool CEddFile::ReadParameters(CParameterDictionary& dictionary)
{
    IndexEntries(dictionary);
    return ForEachChild(
        "parameter",
        [&] {
            auto entry = std::make_unique<CParameterEntry>();
            if (!ReadParameter(*entry))
            {
                return false;
            }
            ++m_parametersRead;
            int8_t first = 0;
            int8_t last = 0;
            // Only both bounds together make a range. With just minSubIndex the parameter becomes
            // a single entry, because ReadParameter accepts that element in place of subIndex.
            if (m_handle.GetChildElementInt8("minSubIndex", &first) && m_handle.GetChildElementInt8("maxSubIndex", &last))
            {
                // The cast maps negative 8-bit values to the upper half, so -1 becomes sub-index
                // 255.
                return AddSubIndexRange(dictionary, *entry, static_cast<uint8_t>(first), static_cast<uint8_t>(last));
            }
            return AddParameterEntry(dictionary, std::move(entry));
        },
        true);
}

// Gathers the simple properties in a local attribute set, hands them over in one SetAttributes
// call, and only then sets the value and reads the lists. A missing required element returns false
// early; failures in the lists are collected until the end.
bool CEddFile::ReadParameter(CParameterEntry& entry)
{
    entry.Reset();
    SParameterEntryAttributes attributes;
    attributes.persistent = "false";
    attributes.debugOnly = "false";
    int16_t index = 0;
    int8_t subIndex = 0;
    if (!m_handle.GetAttributeText("uniqueID", &attributes.uniqueID) ||
        !m_handle.GetChildElementInt16("index", &index) ||
        !(m_handle.GetChildElementInt8("subIndex", &subIndex) || m_handle.GetChildElementInt8("minSubIndex", &subIndex)) ||
        !ReadLabels(attributes.labels))
    {
        return false;
    }
    m_handle.GetAttributeText("persistent", &attributes.persistent);
    m_handle.GetAttributeText("debugOnly", &attributes.debugOnly);
    attributes.index = static_cast<uint16_t>(index);
    attributes.subIndex = static_cast<uint8_t>(subIndex);

    // The attribute set stores only the address of this local, so it must stay in scope until
    // SetAttributes has run. The same holds for the conditional support further down.
    CParameterSimpleDataType type;
    if (ReadDataType(type))
    {
        attributes.dataType = &type;
    }
    else if (m_malformed)
    {
        return false;
    }
    else if (m_handle.GoToChildElement("dataTypeIDRef", 0))
    {
        const bool named = m_handle.GetAttributeText("uniqueIDRef", &attributes.dataTypeIDRef);
        // The handle returns to the parameter before the result is tested, so that both outcomes
        // leave it at the element the caller expects.
        m_handle.GoToParentElement();
        if (!named)
        {
            return false;
        }
    }

    CStdStr accessText;
    CParameterAccess access;
    // Access text that is missing or not recognised is tolerated only if a flagsIDRef with a
    // uniqueIDRef takes its place; otherwise the parameter is rejected.
    if (!m_handle.GetChildElementText("access", 0, &accessText) || access.SetFromText(accessText) == 0)
    {
        if (!m_handle.GoToChildElement("flagsIDRef", 0))
        {
            return false;
        }
        const bool named = m_handle.GetAttributeText("uniqueIDRef", &attributes.flagsIDRef);
        m_handle.GoToParentElement();
        if (!named)
        {
            return false;
        }
    }
    attributes.access = access.GetKind();
    ReadDefaultValues(entry);
    int32_t objFlags = -1;
    if (m_handle.GetChildElementInt32("objFlags", &objFlags))
    {
        attributes.objFlags = objFlags;
    }
    CParameterValue actualValue;
    const bool hasActualValue = ReadValueEntry(actualValue, true, "actualValue");
    m_handle.GetChildElementText("displayFormat", 0, &attributes.displayFormat);
    CParameterSpinnerMode spinnerMode;
    if (ReadSpinnerMode(spinnerMode))
    {
        entry.SetSpinnerMode(&spinnerMode);
    }
    CParameterConditionalSupport support;
    // An inline support wins over a reference. Having neither is fine, but a
    // conditionalSupportIDRef element that yields no ID rejects the parameter.
    if (ReadConditionalSupport(support, true))
    {
        attributes.conditionalSupport = &support;
    }
    else if (!ReadConditionalSupportIDRef(&attributes.conditionalSupportIDRef) &&
             m_handle.HasChildElement("conditionalSupportIDRef", 0))
    {
        return false;
    }
    // The optional reads above do not each test for malformed input, so this one check catches it
    // before the entry receives its attributes.
    if (m_malformed)
    {
        return false;
    }
    entry.SetAttributes(std::move(attributes));

    if (hasActualValue)
    {
        if (actualValue.GetReference() != nullptr && !actualValue.GetReference()->GetUniqueIDRef().empty())
        {
            // The key is the entry's unique ID, which is why this waits until SetAttributes has
            // filled it in.
            m_valueReferences[entry.GetUniqueID()] = actualValue.GetReference()->GetUniqueIDRef();
        }
        entry.AssignValue(actualValue);
    }
    else
    {
        // Without an actual value, the first unconditional default becomes the value. Given
        // defaults A with a support, then B and C without, A is skipped, B is copied and the loop
        // ends.
        for (const auto& defaultValue : entry.DefaultValues())
        {
            // Supports are not linked yet: only a default without one is in force now.
            if (defaultValue->GetConditionalSupport() != nullptr || !defaultValue->GetConditionalSupportIDRef().empty())
            {
                continue;
            }
            CParameterValue& value = entry.GetValue();
            // CopyFrom may replace the format, so the old one is saved first. It is put back only
            // when no data type is at hand to set on the value.
            const int32_t format = value.GetFormat();
            value.CopyFrom(*defaultValue);
            if (entry.GetDataType() != nullptr)
            {
                value.SetDataType(entry.GetDataType());
            }
            else
            {
                value.SetFormat(format);
            }
            break;
        }
    }

    bool good = ForEachChild("allowedValues", [&] {
        auto set = std::make_unique<CParameterAllowedValues>();
        // The set is moved into the entry only after it was read successfully; a refusal by the
        // entry counts as a failure too.
        return ReadAllowedValues(*set) && entry.AddAllowedValues(std::move(set)) != 0;
    });
    good = ReadIDRefs("allowedValuesIDRef", entry.AllowedValuesIDRefs()) && good;
    good = ForEachChild("unit",
                        [&] {
                            CParameterUnit unit;
                            return ReadUnit(unit) && entry.AddUnit(unit) != 0;
                        }) &&
           good;
    good = ReadIDRefs("unitIDRef", entry.UnitIDRefs()) && good;
    good = ReadIDRefs("unitPhysicalQuantityIDRef", entry.UnitPhysicalQuantityIDRefs()) && good;
    // ReadUserLevels comes first so that it runs even when an earlier list has failed.
    return ReadUserLevels(entry) && good && !m_malformed;
}

// A default that cannot be read is still added, with the text 0, so the list keeps one value per
// element and the result is true regardless. If the failed read set m_malformed, ReadParameter
// still rejects the parameter.
bool CEddFile::ReadDefaultValues(CParameterEntry& entry)
{
    ForEachChild("defaultValue", [&] {
        auto value = std::make_unique<CParameterValue>();
        if (!ReadValueEntry(*value, false, "defaultValue"))
        {
            value->SetValueText("0", "");
        }
        entry.AddDefaultValue(std::move(value));
        return true;
    });
    return true;
}

// Returns false when the element is absent, and ReadParameter then sets no spinner mode. Missing
// children fall back to kDefaultFactor for the factor and 1 for both deltas.
bool CEddFile::ReadSpinnerMode(CParameterSpinnerMode& mode)
{
    if (!m_handle.GoToChildElement("spinnerMode", 0))
    {
        return false;
    }
    CStdStr modeText;
    CStdStr factorText;
    int32_t delta = 1;
    int32_t minDelta = 1;
    m_handle.GetAttributeText("value", &modeText);
    const double factor =
        m_handle.GetChildElementText("factor", 0, &factorText) ? LeadingNumber(factorText) : CParameterSpinnerMode::kDefaultFactor;
    m_handle.GetChildElementInt32("delta", &delta);
    m_handle.GetChildElementInt32("minDelta", &minDelta);
    m_handle.GoToParentElement();
    return mode.SetMode(modeText, factor, delta, minDelta);
}

bool CEddFile::ReadUserLevels(CParameterEntry& entry)
{
    // User levels are optional, so a missing element is a success and leaves the list untouched.
    if (!m_handle.GoToChildElement("userLevels", 0))
    {
        return true;
    }
    const bool good = ReadIDRefs("userLevelIDRef", entry.UserLevels());
    m_handle.GoToParentElement();
    return good;
}

// Chooses the place by what already holds the index. A free index gets a top-level entry, a
// structured entry takes the parameter as a sub-entry, and an entry of any other class than these
// two kinds causes the parameter to be dropped. The result is true in each case, so callers learn
// nothing from it about placement.
bool CEddFile::AddParameterEntry(CParameterDictionary& dictionary, std::unique_ptr<CParameterEntry> entry)
{
    // The last top-level entry of the index, kept by IndexEntries and every addition below.
    const auto last = m_entryOfIndex.find(entry->GetIndex());
    if (last == m_entryOfIndex.end())
    {
        AddEntry(dictionary, std::move(entry));
        return true;
    }
    CParameterEntryBase* found = last->second;
    if (CParameterEntryBase::IsClassName(found, "CStructuredParameterEntry"))
    {
        static_cast<CStructuredParameterEntry*>(found)->AddSubEntry(std::move(entry));
    }
    else if (!CParameterEntryBase::IsClassName(found, "CParameterEntry"))
    {
        return true;
    }
    else if (static_cast<CParameterEntry*>(found)->GetSubIndex() != 0)
    {
        // Nonzero sub-indexes stay side by side at the top level. Sub-index 1 followed by 2 gives
        // two entries, and the map then points to the second.
        AddEntry(dictionary, std::move(entry));
    }
    else
    {
        // A sub-index 0 parameter lends its identity to a new structured entry.
        auto structured = std::make_unique<CStructuredParameterEntry>();
        // The identity is taken while the found entry is still in the dictionary, so this must
        // stay ahead of RemoveEntry.
        structured->SetAttributes(found->GetUniqueID(), found->GetIndex(), found->GetLabels(), "");
        structured->AddSubEntry(std::move(entry));
        // The map entry goes before the dictionary entry, so no stale pointer remains if AddEntry
        // is refused. On success AddEntry registers the structured entry, and later parameters of
        // this index land below it.
        m_entryOfIndex.erase(last);
        dictionary.RemoveEntry(found);
        AddEntry(dictionary, std::move(structured));
    }
    return true;
}

void CEddFile::AddEntry(CParameterDictionary& dictionary, std::unique_ptr<CParameterEntryBase> entry)
{
    // The index is saved first because the pointer is empty after the move. The map is updated
    // only when the dictionary accepts the entry, and back() relies on new entries being appended.
    const uint16_t index = entry->GetIndex();
    if (dictionary.AddEntry(std::move(entry)) != 0)
    {
        m_entryOfIndex[index] = dictionary.GetEntries().back().get();
    }
}

// Expands one parameter into a copy per sub-index, bounds included. For ID P and range 1 to 3, the
// copies are P, P_1 and P_2 at sub-indexes 1, 2 and 3, with labels ending in [0], [1] and [2].
// Equal bounds give one copy, and reversed bounds fail before anything is added.
bool CEddFile::AddSubIndexRange(CParameterDictionary& dictionary, const CParameterEntry& entry, uint8_t first,
                                uint8_t last)
{
    if (last < first)
    {
        return false;
    }
    // Counted in int, so that a range ending at 255 ends there.
    for (int subIndex = first; subIndex <= last; ++subIndex)
    {
        const int k = subIndex - first;
        std::unique_ptr<CParameterEntry> copy(static_cast<CParameterEntry*>(entry.Clone()));
        if (k > 0)
        {
            copy->SetUniqueID(entry.GetUniqueID() + "_" + std::to_string(k));
        }
        // Labels start afresh from the source entry each time, so the suffixes do not pile up from
        // one copy to the next.
        CLabels labels(entry.GetLabels());
        labels.AppendToLabels(" [" + std::to_string(k) + "]");
        copy->SetLabels(labels);
        copy->SetObjectAddress(entry.GetIndex(), static_cast<uint8_t>(subIndex));
        // Each copy takes the normal merge path, so an existing structured entry of the index
        // receives the whole range as sub-entries.
        AddParameterEntry(dictionary, std::move(copy));
    }
    return true;
}
