// CEddFile: the ApplicationProcess section, its dataTypeList and the parameterGroupList.
#include "parameters/description/EddFile.h"

#include "core/xml/XmlNumberText.h"
#include "parameters/description/ApplicationProcess.h"
#include "parameters/description/ParameterGroups.h"
#include "parameters/description/ParameterUnitsList.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterArrayDataType.h"
#include "parameters/model/ParameterDataTypes.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterSpinnerMode.h"
#include "parameters/model/ParameterStructDataType.h"
#include "parameters/model/ParameterTemplates.h"

#include <limits>
#include <string>

// Fills the caller's process object from the ApplicationProcess section in two phases. Each list
// is first read into a local object, with the m_handle cursor entering an element and leaving it
// again. Only when nothing was malformed and the reference check passes are the locals handed
// over, so the caller gets a complete result or an empty one. The helpers below follow the same
// pattern on a small scale: they build one entry locally and append it once its checks have
// passed. Every helper expects the cursor on the parent of its elements and must leave it there.
bool CEddFile::ReadApplicationProcess(CApplicationProcess* process)
{
    if (process == nullptr)
    {
        return false;
    }
    SetDetail("Reading application process");
    // Clearing comes before the section is looked up, so a missing section also leaves the object
    // empty and not with its former content.
    process->Clear();
    if (!m_handle.GoToChildElement("ApplicationProcess", 0))
    {
        LogLine("ApplicationProcess", "missing");
        return false;
    }
    CParameterDataTypes types;
    CParameterUnitsList units;
    CParameterTemplates templates;
    CParameterDictionary dictionary;
    CParameterGroups groups;
    // This member outlives a single call, so it is emptied before the readers run; otherwise
    // references of an earlier description would remain in it.
    m_valueReferences.clear();
    // Each of the five lists is optional: when one is missing, its local object stays empty and
    // that is no error.
    if (m_handle.GoToChildElement("dataTypeList", 0))
    {
        // The answers of the list readers are dropped here. A false one does not fail the section
        // by itself; only m_malformed or the loop check further down does.
        ReadArrayTypes(types);
        ReadEnumTypes(types);
        ReadStructTypes(types);
        m_handle.GoToParentElement();
    }
    if (m_handle.GoToChildElement("unitsList", 0))
    {
        ReadUnitsList(units);
        m_handle.GoToParentElement();
    }
    if (m_handle.GoToChildElement("templateList", 0))
    {
        ReadAllowedValuesTemplates(templates);
        ReadConditionalSupportTemplates(templates);
        ReadValueConfigurationSetTemplates(templates);
        ReadFlagsTemplates(templates);
        m_handle.GoToParentElement();
    }
    if (m_handle.GoToChildElement("parameterList", 0))
    {
        // Both spellings are counted while the cursor stands on parameterList, to be compared with
        // the number really read.
        const int listed =
            m_handle.CountChildElements("structuredParameter") + m_handle.CountChildElements("parameter");
        m_parametersRead = 0;
        ReadStructuredParameters(dictionary);
        ReadParameters(dictionary);
        // With 12 listed and none read the list is refused; with 12 listed and one read the method
        // goes on, and an empty list passes too. A description already marked malformed gets no
        // second message.
        if (listed > 0 && m_parametersRead == 0 && !m_malformed)
        {
            // Parameters of another dialect (without index and sub-index) all fail to read: the
            // description is not taken as one without parameters.
            Refuse("parameterList", "none of its " + std::to_string(listed) +
                                        " parameters could be read (each needs an index and a sub-index); a "
                                        "description of another dialect is not read");
        }
        m_handle.GoToParentElement();
    }
    if (m_handle.GoToChildElement("parameterGroupList", 0))
    {
        ReadParameterGroups(groups);
        m_handle.GoToParentElement();
    }
    // The cursor leaves ApplicationProcess before the decision, so success and failure both return
    // it to where the call found it.
    m_handle.GoToParentElement();
    // CheckReferenceLoops runs only for a description that is not malformed, and after all lists,
    // when the references have been read.
    if (m_malformed || !CheckReferenceLoops())
    {
        process->Clear();
        return false;
    }
    process->GetDataTypes().CopyFrom(types);
    process->GetUnits().CopyFrom(units);
    process->GetTemplates().CopyFrom(templates);
    // The dictionary is moved while the other lists are copied, so the local one must not be used
    // after this line.
    process->GetDictionary().MoveFrom(dictionary);
    process->GetGroups().CopyFrom(groups);
    return true;
}

// False stands for a missing dataType as well as an unreadable one. Callers that allow a
// dataTypeIDRef instead therefore look at m_malformed before they try it.
bool CEddFile::ReadDataType(CParameterSimpleDataType& type)
{
    // The target is reset first, so nothing of its former type name or size survives a failed
    // read.
    type.CopyFrom(CParameterSimpleDataType());
    if (!m_handle.GoToChildElement("dataType", 0))
    {
        return false;
    }
    CStdStr name;
    bool good = m_handle.GetChildElementText("type", 0, &name);
    // The size is optional, the type name is not: without a name the size is not even looked at.
    if (good && m_handle.GoToChildElement("size", 0))
    {
        CStdStr unit;
        CStdStr countText;
        int64_t count = 0;
        good = m_handle.GetAttributeText("unit", &unit);
        m_handle.GetElementText(&countText);
        // The limit of 4294967295 makes the later cast to uint32_t lossless. A negative or
        // non-numeric count only clears the flag; it leads to no refusal.
        good = good && XmlTextToInt64(countText, &count) && count >= 0 &&
               count <= std::numeric_limits<uint32_t>::max();
        m_handle.GoToParentElement();
        // Bits are rounded up to whole bytes: 1 bit gives 1 byte, 12 bits give (12 + 7) / 8 = 2. A
        // unit other than "bit" is counted as bytes here. The sum is done in 64 bits so that
        // adding 7 to the largest count cannot wrap.
        const uint64_t bytes = unit == "bit" ? (static_cast<uint64_t>(count) + 7) / 8 : static_cast<uint64_t>(count);
        // Zero is refused for bits only; a count of 0 in another unit goes on to SetSize, which
        // decides.
        if (good && unit == "bit" && count == 0)
        {
            Refuse("dataType", "size of 0 bits");
            good = false;
        }
        else if (good && bytes > kMaxValueBytes)
        {
            // A size of exactly kMaxValueBytes still passes, as the comparison is strict.
            Refuse("dataType", CStdStr("size of ") + countText + " " + unit + " is beyond 65536 bytes");
            good = false;
        }
        // The name is set before the size, and a setter that answers 0 makes the whole read fail.
        // The target may then hold the name without a size, so callers must not use it after
        // false.
        good = good && type.SetTypeName(name) != 0 && type.SetSize(unit, static_cast<uint32_t>(count)) != 0;
    }
    else if (good)
    {
        good = type.SetTypeName(name) != 0;
    }
    m_handle.GoToParentElement();
    return good;
}

// Runs the lambda for the array elements under dataTypeList, with the cursor on the array. An
// array needs a uniqueID, a subrange with both limits, and an element type given in place or by
// reference.
bool CEddFile::ReadArrayTypes(CParameterDataTypes& types)
{
    return ForEachChild(
        "array",
        [&] {
            // Nothing of the array before carries over: an array without subrange is refused.
            CParameterSimpleDataType elementType;
            CParameterArrayDataType array;
            CStdStr uniqueID;
            CStdStr dataTypeIDRef;
            int32_t lower = 0;
            int32_t upper = 0;
            if (!m_handle.GetAttributeText("uniqueID", &uniqueID))
            {
                return false;
            }
            if (!m_handle.GoToChildElement("subrange", 0))
            {
                LogLine("array", "no subrange");
                return false;
            }
            const bool limits =
                m_handle.GetChildElementInt32("lowerLimit", &lower) && m_handle.GetChildElementInt32("upperLimit", &upper);
            // The cursor leaves subrange before the limits are judged, because the early return
            // would otherwise strand it one level too deep.
            m_handle.GoToParentElement();
            if (!limits)
            {
                return false;
            }
            // Equal limits are accepted; limits of 0 and -1 are refused.
            if (upper < lower)
            {
                Refuse("array", "upperLimit below lowerLimit");
                return false;
            }
            // A readable dataType wins, and dataTypeIDRef then stays empty even if the element is
            // present. The reference is tried only when dataType gave nothing and the description
            // is not malformed.
            if (!ReadDataType(elementType))
            {
                if (m_malformed || !m_handle.GoToChildElement("dataTypeIDRef", 0))
                {
                    return false;
                }
                const bool named = m_handle.GetAttributeText("uniqueIDRef", &dataTypeIDRef);
                m_handle.GoToParentElement();
                if (!named)
                {
                    return false;
                }
            }
            if (array.SetArray(uniqueID, lower, upper, &elementType, dataTypeIDRef) == 0)
            {
                return false;
            }
            // The list holds its entries through unique_ptr, so the finished array is copied to
            // the heap; the local one ends with the lambda.
            auto copy = std::make_unique<CParameterArrayDataType>();
            copy->CopyFrom(array);
            types.GetArrays().push_back(std::move(copy));
            return true;
        },
        true);
}

// An enum needs a uniqueID, its own dataType and at least one enumEntry. Unlike arrays and struct
// members it has no fallback to dataTypeIDRef.
bool CEddFile::ReadEnumTypes(CParameterDataTypes& types)
{
    return ForEachChild(
        "enum",
        [&] {
            CParameterEnumDataType enumType;
            CStdStr uniqueID;
            if (!m_handle.GetAttributeText("uniqueID", &uniqueID) || !ReadDataType(enumType.GetBaseType()) ||
                !m_handle.HasChildElement("enumEntry", 0))
            {
                return false;
            }
            enumType.SetUniqueID(uniqueID);
            const bool entries = ForEachChild("enumEntry", [&] {
                CStdStr entryID;
                CParameterValue value;
                CLabels labels;
                // The chain stops at the first failure, so AddEnumEntry sees only entries whose
                // ID, value and labels were all read.
                return m_handle.GetAttributeText("uniqueID", &entryID) && ReadValueEntry(value, true, "value") &&
                       ReadLabels(labels) && enumType.AddEnumEntry(entryID, value, labels) != 0;
            });
            // A failure in the entry loop drops the whole enum, including entries already added,
            // since nothing has reached the list yet.
            if (!entries)
            {
                return false;
            }
            auto copy = std::make_unique<CParameterEnumDataType>();
            copy->CopyFrom(enumType);
            types.GetEnums().push_back(std::move(copy));
            return true;
        },
        true);
}

// A struct needs a uniqueID and at least one varDeclaration. Its members are added to a local
// struct, which joins the list only if the member loop succeeds.
bool CEddFile::ReadStructTypes(CParameterDataTypes& types)
{
    return ForEachChild(
        "struct",
        [&] {
            CParameterStructDataType structType;
            CStdStr uniqueID;
            if (!m_handle.GetAttributeText("uniqueID", &uniqueID) || !m_handle.HasChildElement("varDeclaration", 0))
            {
                return false;
            }
            structType.SetUniqueID(uniqueID);
            const bool members = ForEachChild("varDeclaration", [&] {
                // Each member reads its own display format and spinner mode.
                CParameterSimpleDataType type;
                CStdStr memberID;
                CStdStr dataTypeIDRef;
                CStdStr displayFormat;
                CLabels labels;
                if (!m_handle.GetAttributeText("uniqueID", &memberID))
                {
                    return false;
                }
                // The same choice as for array elements: a type in place first, then a reference,
                // and a member with neither fails.
                if (!ReadDataType(type))
                {
                    if (m_malformed || !m_handle.GoToChildElement("dataTypeIDRef", 0))
                    {
                        return false;
                    }
                    const bool named = m_handle.GetAttributeText("uniqueIDRef", &dataTypeIDRef);
                    m_handle.GoToParentElement();
                    if (!named)
                    {
                        return false;
                    }
                }
                if (!ReadLabels(labels))
                {
                    return false;
                }
                // The display format is optional; without the element the text stays empty.
                m_handle.GetChildElementText("displayFormat", 0, &displayFormat);
                CParameterSpinnerMode mode;
                const bool spinner = ReadSpinnerMode(mode);
                if (structType.AddVariable(memberID, &type, dataTypeIDRef, labels, displayFormat) == 0)
                {
                    return false;
                }
                if (spinner)
                {
                    // The mode can be attached only once the variable exists. back() is the one
                    // AddVariable has just appended, so no other addition may come in between.
                    structType.GetVariables().back()->SetSpinnerMode(&mode);
                }
                return true;
            });
            if (!members)
            {
                return false;
            }
            auto copy = std::make_unique<CParameterStructDataType>();
            copy->CopyFrom(structType);
            types.GetStructs().push_back(std::move(copy));
            return true;
        },
        true);
}

// Reads each group's attributes and labels before its members. The uniqueID and kindOfAccess are
// required, while order may be missing and is then set as an empty text.
bool CEddFile::ReadParameterGroups(CParameterGroups& groups)
{
    return ForEachChild(
        "parameterGroup",
        [&] {
            CParameterGroup group;
            CStdStr uniqueID;
            CStdStr kindOfAccess;
            CStdStr order;
            CLabels labels;
            if (!m_handle.GetAttributeText("uniqueID", &uniqueID) ||
                !m_handle.GetAttributeText("kindOfAccess", &kindOfAccess))
            {
                return false;
            }
            m_handle.GetAttributeText("order", &order);
            if (!ReadLabels(labels))
            {
                return false;
            }
            group.SetUniqueID(uniqueID);
            group.GetLabels().CopyFrom(labels);
            group.SetOrder(order);
            // The members are read only after the access word has been accepted, and a bad member
            // keeps the whole group out of the list.
            if (!group.SetKindOfAccess(kindOfAccess) || !ReadParameterGroupMembers(group))
            {
                return false;
            }
            auto copy = std::make_unique<CParameterGroup>();
            copy->CopyFrom(group);
            groups.Groups().push_back(std::move(copy));
            return true;
        },
        true);
}

// Walks the children in document order so that single parameters and ranges share one numbering.
// For the children paramIDRef, label, parameterRange, paramIDRef the positions are 0, 1 and 2; the
// label takes none.
bool CEddFile::ReadParameterGroupMembers(CParameterGroup& group)
{
    bool good = true;
    int position = 0;
    int members = 0;
    int ranges = 0;
    CStdStr name;
    for (int node = 0; m_handle.GoToChildByPosition(node, &name); ++node)
    {
        if (name == "paramIDRef")
        {
            CStdStr uniqueIDRef;
            // This lookup counts among elements of the same name, hence the separate counters: in
            // the example above the second paramIDRef has index 1 although its position is 2.
            m_handle.GoToChildElement("paramIDRef", members++);
            if (m_handle.GetAttributeText("uniqueIDRef", &uniqueIDRef))
            {
                group.SetMemberPosition(uniqueIDRef, position);
            }
            else
            {
                // The loop goes on after an unreadable member, and its position is still used up,
                // so the later members keep their places.
                good = false;
            }
            m_handle.GoToParentElement();
            ++position;
        }
        else if (name == "parameterRange")
        {
            // The call stands left of the && so that a range is read even after an earlier
            // failure.
            good = ReadParameterRange(group, ranges++, position++) && good;
        }
    }
    return good;
}

// n is the index among the parameterRange elements, position the place among all members of the
// group. Nothing is added unless the attributes are read and Set accepts them.
bool CEddFile::ReadParameterRange(CParameterGroup& group, int n, int position)
{
    if (!m_handle.GoToChildElement("parameterRange", n))
    {
        return false;
    }
    CStdStr uniqueID;
    int16_t startIndex = 0;
    int16_t lastIndex = 0;
    int8_t startSubIndex = 0;
    // Used when lastSubIndex is missing. The constant passes through int8_t because the getter
    // works on that type, and the cast at the end brings back the unsigned value.
    auto lastSubIndex = static_cast<int8_t>(CParameterGroupRange::kDefaultLastSubIndex);
    bool good = m_handle.GetAttributeText("uniqueID", &uniqueID) && m_handle.GetAttributeInt16("startIndex", &startIndex) &&
                m_handle.GetAttributeInt16("lastIndex", &lastIndex);
    // Both sub-indexes are optional, so their answers are not tested and the values set above
    // stand in.
    m_handle.GetAttributeInt8("startSubIndex", &startSubIndex);
    m_handle.GetAttributeInt8("lastSubIndex", &lastSubIndex);
    m_handle.GoToParentElement();
    if (!good)
    {
        return false;
    }
    CParameterGroupRange range;
    // The signed values are turned back into unsigned ones: an index held as -24577 becomes 40959,
    // and a sub-index held as -1 becomes 255.
    return range.Set(uniqueID, static_cast<uint16_t>(startIndex), static_cast<uint8_t>(startSubIndex),
                     static_cast<uint16_t>(lastIndex), static_cast<uint8_t>(lastSubIndex)) &&
           group.AddRange(range, position);
}
