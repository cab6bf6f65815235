// CEddFile: the templateList readers (allowed values, conditional supports, value configuration
// sets, flags) and the same elements written in place.
#include "parameters/description/EddFile.h"

#include "core/text/DataConversionHelper.h"
#include "parameters/model/ParameterAllowedValues.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterConfigurationSet.h"
#include "parameters/model/ParameterFlags.h"
#include "parameters/model/ParameterReference.h"
#include "parameters/model/ParameterTemplates.h"
#include "parameters/model/ParameterValue.h"

namespace
{
// Appends a heap copy that the list owns, so the readers can fill an object on the stack and store
// it only after success. T needs a default constructor and CopyFrom; the item itself stays
// unchanged.
template <class T>
void AppendCopy(std::vector<std::unique_ptr<T>>& list, const T& item)
{
    auto copy = std::make_unique<T>();
    copy->CopyFrom(item);
    list.push_back(std::move(copy));
}
} // namespace

// Stores a set only after ReadAllowedValues has accepted it, so a half-read set does not get into
// the templates. The other template readers below follow the same rule.
bool CEddFile::ReadAllowedValuesTemplates(CParameterTemplates& templates)
{
    return ForEachChild(
        "allowedValues",
        [&] {
            CParameterAllowedValues set;
            if (!ReadAllowedValues(set))
            {
                return false;
            }
            AppendCopy(templates.AllowedValues(), set);
            return true;
        },
        true);
}

bool CEddFile::ReadConditionalSupportTemplates(CParameterTemplates& templates)
{
    return ForEachChild(
        "conditionalSupport",
        [&] {
            CParameterConditionalSupport support;
            // False for nested tells ReadConditionalSupport that the cursor is already on the
            // conditionalSupport element, so it neither enters a child nor steps back out.
            if (!ReadConditionalSupport(support, false))
            {
                return false;
            }
            AppendCopy(templates.ConditionalSupports(), support);
            return true;
        },
        true);
}

bool CEddFile::ReadValueConfigurationSetTemplates(CParameterTemplates& templates)
{
    return ForEachChild(
        "valueConfigurationSet",
        [&] {
            CParameterConfigurationSet set;
            if (!ReadValueConfigurationSet(set))
            {
                return false;
            }
            AppendCopy(templates.ConfigurationSets(), set);
            return true;
        },
        true);
}

bool CEddFile::ReadFlagsTemplates(CParameterTemplates& templates)
{
    return ForEachChild(
        "flags",
        [&] {
            CParameterFlags flags;
            if (!ReadFlags(flags))
            {
                return false;
            }
            templates.Flags().emplace_back(flags.Clone());
            return true;
        },
        true);
}

// Collects the children kind by kind, and each step runs only while the earlier ones succeeded.
// The attributes and the conditional support are stored at the very end, so after a false result
// the set may hold some lists but lacks its uniqueID.
bool CEddFile::ReadAllowedValues(CParameterAllowedValues& set)
{
    set.Reset();
    CStdStr uniqueID;
    CStdStr varDeclarationIDRef;
    // The results are ignored because both attributes are optional here; an absent one does not
    // refuse the set.
    m_handle.GetAttributeText("uniqueID", &uniqueID);
    m_handle.GetAttributeText("varDeclarationIDRef", &varDeclarationIDRef);
    bool good = ForEachChild("range", [&] {
        auto range = std::make_unique<CParameterRange>();
        if (!ReadRange(*range))
        {
            return false;
        }
        set.Ranges().push_back(std::move(range));
        return true;
    });
    good = good && ForEachChild("valueEntry", [&] {
        auto value = std::make_unique<CParameterValue>();
        if (!ReadValueEntry(*value, false, "valueEntry"))
        {
            return false;
        }
        set.Values().push_back(std::move(value));
        return true;
    });
    good = good && ReadIDRefs("enumEntryIDRef", set.EnumEntryIDRefs());
    good = good && ReadIDRefs("valueConfigurationSetIDRef", set.ConfigurationSetIDRefs());
    // Configurations come in one of two forms. Explicit valueConfigurationSet children are taken
    // if there are any; otherwise bare valueConfiguration children are gathered into one set. If
    // both forms are present, the bare ones are not read.
    if (good && m_handle.HasChildElement("valueConfigurationSet", 0))
    {
        good = ForEachChild(
            "valueConfigurationSet",
            [&] {
                CParameterConfigurationSet configurationSet;
                if (!ReadValueConfigurationSet(configurationSet))
                {
                    return false;
                }
                AppendCopy(set.ConfigurationSets(), configurationSet);
                return true;
            },
            true);
    }
    else if (good && m_handle.HasChildElement("valueConfiguration", 0))
    {
        // The cursor stays on the current element here, so the set takes its uniqueID from the
        // element that holds the valueConfiguration children. In this form that attribute is
        // therefore required, although it is optional above.
        CParameterConfigurationSet configurationSet;
        good = ReadValueConfigurationSet(configurationSet);
        if (good)
        {
            AppendCopy(set.ConfigurationSets(), configurationSet);
        }
    }
    if (good && m_handle.GoToChildElement("userLevels", 0))
    {
        good = ReadIDRefs("userLevelIDRef", set.UserLevelIDRefs());
        m_handle.GoToParentElement();
    }
    if (!good)
    {
        return false;
    }
    CParameterConditionalSupport support;
    CStdStr supportIDRef;
    // A support written in place goes first, and a conditionalSupportIDRef is looked for only when
    // there is none or it cannot be read. The reset drops whatever a failed read left behind, so
    // that no partial support is passed on beside the reference.
    if (!ReadConditionalSupport(support, true))
    {
        support.Reset();
        ReadConditionalSupportIDRef(&supportIDRef);
    }
    set.SetAttributes(uniqueID, varDeclarationIDRef, &support, supportIDRef);
    // A failed support only leads to the fallback above and does not change good, so the
    // m_malformed mark is what still makes the whole set fail if it was raised on the way.
    return !m_malformed;
}

// Empties the range first, then reads its bounds and its conditional support. Both bound lists may
// hold several values, and each list keeps the reading order.
bool CEddFile::ReadRange(CParameterRange& range)
{
    range.Minimums().clear();
    range.Maximums().clear();
    range.ConditionalSupport().reset();
    range.ConditionalSupportIDRef().clear();
    // One reader serves both bounds; the element name selects the children and is also passed on
    // to ReadValueEntry.
    auto readBounds = [&](const char* name, std::vector<std::unique_ptr<CParameterValue>>& list) {
        return ForEachChild(name, [&] {
            auto value = std::make_unique<CParameterValue>();
            if (!ReadValueEntry(*value, false, name))
            {
                return false;
            }
            list.push_back(std::move(value));
            return true;
        });
    };
    if (!readBounds("minValue", range.Minimums()) || !readBounds("maxValue", range.Maximums()))
    {
        return false;
    }
    CParameterConditionalSupport support;
    if (ReadConditionalSupport(support, true))
    {
        // A support whose uniqueID is present but empty is read without error yet not attached. No
        // reference is looked for in that case, because the fallback belongs to the failed read
        // only.
        if (!support.GetUniqueID().empty())
        {
            range.ConditionalSupport().reset(support.Clone());
        }
    }
    else
    {
        ReadConditionalSupportIDRef(&range.ConditionalSupportIDRef());
    }
    return !m_malformed;
}

// Reads a support either in place (nested, entering the child and leaving it again) or with the
// cursor already on it. In nested mode false has two meanings, no such child or one that could not
// be read, and the callers treat both as a reason to look for a reference.
bool CEddFile::ReadConditionalSupport(CParameterConditionalSupport& support, bool nested)
{
    if (nested && !m_handle.GoToChildElement("conditionalSupport", 0))
    {
        return false;
    }
    support.Reset();
    CStdStr uniqueID;
    CStdStr commErrorIDRef;
    // The uniqueID is mandatory and decides whether the cases are read at all, while
    // communicationErrorIDRef may be absent.
    bool good = m_handle.GetAttributeText("uniqueID", &uniqueID);
    m_handle.GetAttributeText("communicationErrorIDRef", &commErrorIDRef);
    good = good && ForEachChild("supportCase", [&] {
        CParameterConditionalSupportCase supportCase;
        const bool caseGood = ForEachChild("condition", [&] {
            CParameterCondition condition;
            if (!ReadCondition(condition))
            {
                return false;
            }
            AppendCopy(supportCase.Conditions(), condition);
            return true;
        });
        // A case is added only when its conditions were read, so a support does not hold a case
        // with part of its conditions, which would state a different rule.
        if (caseGood)
        {
            AppendCopy(support.Cases(), supportCase);
        }
        return caseGood;
    });
    if (good)
    {
        support.SetUniqueID(uniqueID);
        support.SetCommunicationErrorIDRef(commErrorIDRef);
    }
    // This runs for failures as well, since the element was entered at the top and the caller goes
    // on from its own element.
    if (nested)
    {
        m_handle.GoToParentElement();
    }
    return good;
}

// Returns false both when the element is absent and when it has no uniqueIDRef. The callers ignore
// the result, so a missing reference is not an error for them.
bool CEddFile::ReadConditionalSupportIDRef(CStdStr* uniqueIDRef)
{
    if (!m_handle.GoToChildElement("conditionalSupportIDRef", 0))
    {
        return false;
    }
    const bool good = m_handle.GetAttributeText("uniqueIDRef", uniqueIDRef);
    m_handle.GoToParentElement();
    return good;
}

// A condition needs a parameter reference and at least one operator. The operators fill the
// condition as they are read, but the reference is copied in only after success.
bool CEddFile::ReadCondition(CParameterCondition& condition)
{
    condition.Reset();
    CParameterReference reference;
    if (!ReadParameterReference("", reference) || !m_handle.HasChildElement("operator", 0))
    {
        return false;
    }
    bool good = true;
    // The result of ForEachChild is not used here; good carries the verdict instead. Once it is
    // false, the test at the top of the callback keeps a later operator from turning it back to
    // true.
    ForEachChild("operator", [&] {
        CStdStr type;
        if (!good || !m_handle.GetAttributeText("type", &type))
        {
            good = false;
            return false;
        }
        // Entries are filed under the type of their operator, and a 0 from the condition refuses
        // the entry. An operator may list enum entries and values side by side; both are added
        // under the same type.
        good = ForEachChild("enumEntryIDRef", [&] {
            CStdStr uniqueIDRef;
            return m_handle.GetAttributeText("uniqueIDRef", &uniqueIDRef) &&
                   condition.AddEnumEntryRef(type, uniqueIDRef) != 0;
        });
        good = good && ForEachChild("valueEntry", [&] {
            CParameterValue value;
            return ReadValueEntry(value, false, "valueEntry") && condition.AddValue(type, value) != 0;
        });
        return good;
    });
    if (good)
    {
        condition.GetReference().CopyFrom(reference);
    }
    return good && !m_malformed;
}

// Shared by the configuration sets and by ReadValueConfiguration for its nested list. This makes
// the two methods call each other, one round for each level of nesting.
bool CEddFile::ReadValueConfigurationList(std::vector<std::unique_ptr<CParameterConfiguration>>& target)
{
    return ForEachChild("valueConfiguration", [&] {
        CParameterConfiguration configuration;
        if (!ReadValueConfiguration(configuration))
        {
            return false;
        }
        AppendCopy(target, configuration);
        return true;
    });
}

bool CEddFile::ReadValueConfigurationSet(CParameterConfigurationSet& set)
{
    set.Configurations().clear();
    CStdStr uniqueID;
    bool good = m_handle.GetAttributeText("uniqueID", &uniqueID);
    // The list is read before good is tested, so the configurations are gone through even when the
    // uniqueID is missing. The set then has entries but no new uniqueID, and the callers drop it.
    good = ReadValueConfigurationList(set.Configurations()) && good;
    if (good)
    {
        set.SetUniqueID(uniqueID);
    }
    return good;
}

// Reads one configuration with its conditions, its nested configurations and its optional
// defaults. The recursion through ReadValueConfigurationList is bounded by m_depth, because the
// nesting is dictated by the file and would otherwise use up the stack.
bool CEddFile::ReadValueConfiguration(CParameterConfiguration& configuration)
{
    configuration.Reset();
    // The check comes before the increment, so this early return leaves m_depth balanced. Counting
    // from 0 with the limit of 64 given in the message, the 64th level enters at 63 and is read,
    // while the 65th enters at 64 and is refused.
    if (m_depth >= kMaxNestingDepth)
    {
        Refuse("valueConfiguration", "nested deeper than 64 levels");
        return false;
    }
    ++m_depth;
    CStdStr uniqueID;
    bool good = m_handle.GetAttributeText("uniqueID", &uniqueID);
    good = ForEachChild("condition",
                        [&] {
                            CParameterCondition condition;
                            if (!ReadCondition(condition))
                            {
                                return false;
                            }
                            AppendCopy(configuration.Conditions(), condition);
                            return true;
                        }) &&
           good;
    good = ReadValueConfigurationList(configuration.Nested()) && good;
    // The defaults are optional, but if the element is there it has to be readable. They are
    // attached only after a full read, while the step back to the parent happens either way.
    if (good && m_handle.GoToChildElement("defaultValueConfiguration", 0))
    {
        auto defaults = std::make_unique<CParameterDefaultConfiguration>();
        good = ReadDefaultValueConfiguration(*defaults);
        if (good)
        {
            configuration.DefaultConfiguration() = std::move(defaults);
        }
        m_handle.GoToParentElement();
    }
    if (good)
    {
        configuration.SetUniqueID(uniqueID);
    }
    // Each path below the increment has to come through here. A return added in between would
    // leave the count too high and make later, shallower configurations fail.
    --m_depth;
    return good && !m_malformed;
}

// Needs a uniqueID, and the conditions are read even without one. As in the sets, the uniqueID is
// stored last, after everything else succeeded.
bool CEddFile::ReadDefaultValueConfiguration(CParameterDefaultConfiguration& configuration)
{
    configuration.Conditions().clear();
    CStdStr uniqueID;
    bool good = m_handle.GetAttributeText("uniqueID", &uniqueID);
    good = ForEachChild("defaultCondition",
                        [&] {
                            CParameterDefaultCondition condition;
                            if (!ReadDefaultCondition(condition))
                            {
                                return false;
                            }
                            AppendCopy(configuration.Conditions(), condition);
                            return true;
                        }) &&
           good;
    if (good)
    {
        configuration.SetUniqueID(uniqueID);
    }
    return good;
}

// A default condition pairs a parameter with one value. A valueEntry takes precedence; an
// enumEntryIDRef is looked at only when there is no valueEntry, and having neither is an error.
bool CEddFile::ReadDefaultCondition(CParameterDefaultCondition& condition)
{
    condition.Reset();
    CParameterReference reference;
    if (!ReadParameterReference("", reference))
    {
        return false;
    }
    condition.GetReference().CopyFrom(reference);
    if (m_handle.HasChildElement("valueEntry", 0))
    {
        CParameterValue value;
        if (!ReadValueEntry(value, true, "valueEntry"))
        {
            return false;
        }
        condition.SetValue(&value);
        return true;
    }
    CStdStr uniqueIDRef;
    if (!m_handle.GoToChildElement("enumEntryIDRef", 0))
    {
        return false;
    }
    const bool good = m_handle.GetAttributeText("uniqueIDRef", &uniqueIDRef);
    m_handle.GoToParentElement();
    condition.SetEnumEntryIDRef(uniqueIDRef);
    return good;
}

// Without a uniqueID nothing is read. Later failures are remembered in good rather than returned
// at once, so the flags may be partly filled when the result is false; ReadFlagsTemplates then
// discards them.
bool CEddFile::ReadFlags(CParameterFlags& flags)
{
    CStdStr uniqueID;
    if (!m_handle.GetAttributeText("uniqueID", &uniqueID))
    {
        return false;
    }
    bool good = true;
    if (m_handle.GoToChildElement("Access", 0))
    {
        CStdStr access;
        CStdStr readRestrictions;
        CStdStr writeRestrictions;
        // The Access text and its two restriction attributes may each be missing without an error
        // at this point; SetAccess judges the combination and refuses it with 0.
        m_handle.GetElementText(&access);
        m_handle.GetAttributeText("ReadRestrictions", &readRestrictions);
        m_handle.GetAttributeText("WriteRestrictions", &writeRestrictions);
        good = flags.SetAccess(access, readRestrictions, writeRestrictions) != 0;
        m_handle.GoToParentElement();
    }
    CStdStr pdoMapping;
    if (m_handle.GetChildElementText("PdoMapping", 0, &pdoMapping))
    {
        flags.SetPdoMapping(pdoMapping);
    }
    CStdStr backup;
    CStdStr set;
    CStdStr setting;
    // "0" is the value used when there is no CtoParameter element.
    CStdStr cto("0");
    m_handle.GetChildElementText("Backup", 0, &backup);
    m_handle.GetChildElementText("Set", 0, &set);
    m_handle.GetChildElementText("Setting", 0, &setting);
    // The call stands before good so that the restrictions are read even after a refused Access.
    good = ReadFieldbusRestrictions(flags) && good;
    if (good && m_handle.GetChildElementText("CtoParameter", 0, &cto))
    {
        int32_t number = 0;
        // The conversion serves only as a check that the text is a decimal 32-bit number; the
        // number is dropped and the text itself is stored. With "12" the flags get "12"; with a
        // text that the conversion refuses they get "0" and the result is false.
        good = CDataConversionHelper().DecTextToInt32(cto, &number);
    }
    flags.SetBackupFlags(backup, set, setting, good ? cto : CStdStr("0"));
    if (good)
    {
        flags.SetUniqueID(uniqueID);
    }
    return good;
}

// Walks the children by position because the names are matched by prefix, so they are not known in
// advance.
bool CEddFile::ReadFieldbusRestrictions(CParameterFlags& flags)
{
    bool good = true;
    CStdStr name;
    for (int position = 0; m_handle.GoToChildByPosition(position, &name); ++position)
    {
        // rfind with position 0 can match only at the start, which makes it a prefix test:
        // "Fieldbus" and "Fieldbus2" pass, "MyFieldbus" does not.
        const bool fieldbus = name.rfind("Fieldbus", 0) == 0;
        const bool controller = name.rfind("Controller", 0) == 0;
        if (!fieldbus && !controller)
        {
            continue;
        }
        // After a failed Fieldbus child the further ones are skipped, but the walk goes on to look
        // for a Controller child. Its result is combined with good, so the earlier failure still
        // decides the outcome.
        if (fieldbus && !good)
        {
            continue;
        }
        CStdStr type;
        CStdStr restrictions;
        m_handle.GoToChildElement(name, 0);
        const bool read = m_handle.GetAttributeText("type", &type) && m_handle.GetAttributeText("restrictions", &restrictions);
        m_handle.GoToParentElement();
        if (fieldbus)
        {
            good = read && flags.AddFieldbus(type, restrictions) != 0;
            continue;
        }
        // Only the first Controller child counts.
        return read && flags.AddControllerType(type, restrictions) != 0 && good;
    }
    return good;
}
