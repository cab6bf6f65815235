/*
 * Turns a parsed profile document into a parameter dictionary in two passes: the elements are read
 * into a local process, then the references of its entries are resolved, and the caller's
 * dictionary is filled after both went well. Reading moves one shared cursor, m_handle, so a
 * helper that steps into a child steps back before the next lookup. The variant set at
 * construction decides which lists are read, where the access comes from and whether values are
 * unscaled. Units have to be read before the parameters, since ReadValueUnit looks them up while a
 * parameter's value is being set.
 */
#include "exportimport/formats/profile/ProfileDocumentReader.h"

#include "parameters/description/ApplicationProcess.h"
#include "parameters/description/ParameterUnits.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterAccess.h"
#include "parameters/model/ParameterDataTypes.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterFlags.h"
#include "parameters/model/ParameterTemplates.h"
#include "parameters/model/ParameterUnit.h"
#include "parameters/model/ParameterValue.h"
#include "parameters/model/StructuredParameterEntry.h"

#include <memory>
#include <vector>

namespace
{
// Multiplier and offset for the texts the reader puts in itself, the substitute "0" and the number
// of an enumeration entry, which carry no scaling of their own.
const CStdStr kNoMultiplier("1");
const CStdStr kNoOffset("0");
}

CProfileDocumentReader::CProfileDocumentReader(XML_PARSER& document, EProfileVariant variant) : m_variant(variant)
{
    m_handle.AttachParser(&document);
}

bool CProfileDocumentReader::ReadParameterDictionary(const CStdStr& labelLanguage, CParameterDictionary& dictionary)
{
    m_handle.ResetCursor();
    const bool body = m_handle.GoToChildElement("Profile", 0) && m_handle.HasChildElement("ProfileBody", 0);
    // The profile frame also gives the label language to every label set read below.
    CApplicationProcess process;
    // IsMalformed is asked separately because ReadProfileApplicationProcess returns true even when
    // its parameter loop broke off on a malformed element.
    bool good = body && ReadProfile(labelLanguage, nullptr, nullptr, nullptr, nullptr, nullptr) &&
                ReadProfileApplicationProcess(process) && !IsMalformed();
    if (good)
    {
        CParameterDataTypes& types = process.GetDataTypes();
        // The types come first, as the entries below are bound to them.
        good = ResolveDataTypes(types);
        // A null pointer here switches off the flags lookup in ResolveEntryReferences, so a
        // flagsIDRef read from a device configuration file stays an unresolved name and does not
        // fail the read.
        const CParameterTemplates* templates =
            m_variant == EProfileVariant::DeviceConfiguration ? nullptr : &process.GetTemplates();
        // Every entry is visited, also after one failed.
        auto iterator = process.GetDictionary().CreateIterator();
        for (iterator->First(); !iterator->IsDone(); iterator->Next())
        {
            if (CParameterEntry* entry = iterator->Current())
            {
                // The call stands left of the && on purpose: with good in front, the first failure
                // would short-circuit the calls for the remaining entries.
                good = ResolveEntryReferences(*entry, templates, types) && good;
            }
        }
    }
    if (good)
    {
        dictionary.CopyFrom(process.GetDictionary());
    }
    // Done on failure too, so that the next read does not start from wherever this one gave up.
    m_handle.ResetCursor();
    return good;
}

// A missing dataTypeList, unitsList, templateList or parameterList counts as an empty one and the
// result is still true. Each list is collected in a local object and then copied over the
// process's own, so nothing from an earlier read stays in the process.
bool CProfileDocumentReader::ReadProfileApplicationProcess(CApplicationProcess& process)
{
    if (!m_handle.GoToChildElement("ApplicationProcess", 0))
    {
        return false;
    }
    // A rejected type, template or parameter is left out; the lists go on.
    CParameterDataTypes types;
    if (m_handle.GoToChildElement("dataTypeList", 0))
    {
        ReadArrayTypes(types);
        ReadEnumTypes(types);
        ReadStructTypes(types);
        m_handle.GoToParentElement();
    }
    process.GetDataTypes().CopyFrom(types);
    // Cleared for every variant, so units of a previous read cannot be found by the parameters of
    // this one.
    m_documentUnits.RemoveAll();
    if (m_variant == EProfileVariant::Configuration && m_handle.GoToChildElement("unitsList", 0))
    {
        ReadUnitsList(m_documentUnits);
        m_handle.GoToParentElement();
    }
    if (m_variant != EProfileVariant::DeviceConfiguration)
    {
        CParameterTemplates templates;
        if (m_handle.GoToChildElement("templateList", 0))
        {
            ReadFlagsTemplates(templates);
            m_handle.GoToParentElement();
        }
        process.GetTemplates().CopyFrom(templates);
    }
    CParameterDictionary dictionary;
    if (m_handle.GoToChildElement("parameterList", 0))
    {
        if (m_handle.GoToChildElement("parameter", 0))
        {
            // One entry serves the whole loop: ReadParameterElement resets it at the start and
            // InsertParameterEntry stores a clone, so no parameter keeps data of the one before.
            CParameterEntry entry;
            do
            {
                if (ReadParameterElement(entry))
                {
                    InsertParameterEntry(dictionary, entry);
                }
            } while (!IsMalformed() && m_handle.GoToNextSiblingElement("parameter"));
            m_handle.GoToParentElement();
        }
        m_handle.GoToParentElement();
    }
    process.GetDictionary().CopyFrom(dictionary);
    m_handle.GoToParentElement();
    return true;
}

// A missing element is a normal case and gives the text "0"; an element that is present goes
// through ReadValueEntry, whose failure rejects the parameter.
bool CProfileDocumentReader::ReadValueOrZero(CParameterValue& value, std::string_view elementName)
{
    if (!m_handle.HasChildElement(elementName, 0))
    {
        value.Reset();
        return value.SetValueEntry("0", "", nullptr, nullptr, kNoMultiplier, kNoOffset) != 0;
    }
    return ReadValueEntry(value, true, elementName);
}

// Fills either the access kind or the name of a flags template. In a device configuration a
// readable access child wins, and an absent or unreadable one falls back to the flagsIDRef
// attribute; the other variants take the name from a flagsIDRef child and leave the access at 0
// until the template is resolved. With neither source the result is false and the parameter is
// dropped.
bool CProfileDocumentReader::ReadVariantAccess(CStdStr* flagsIDRef, int32_t* access)
{
    *access = 0;
    if (m_variant == EProfileVariant::DeviceConfiguration)
    {
        CStdStr text;
        CParameterAccess kind;
        if (m_handle.GetChildElementText("access", 0, &text) && kind.SetFromText(text) != 0)
        {
            *access = kind.GetKind();
            return true;
        }
        return m_handle.GetAttributeText("flagsIDRef", flagsIDRef);
    }
    if (!m_handle.GoToChildElement("flagsIDRef", 0))
    {
        return false;
    }
    // The result is held back until the cursor is on the parameter element again, which the caller
    // needs for its next child lookups.
    const bool named = m_handle.GetAttributeText("uniqueIDRef", flagsIDRef);
    m_handle.GoToParentElement();
    return named;
}

// Checks the required parts first (uniqueID, index, subIndex, labels), then type, access and
// values, and stores the value last because its form depends on the type. An inline type gives
// typed data at once; with only a dataTypeIDRef, or no type at all, the value is kept as text.
bool CProfileDocumentReader::ReadParameterElement(CParameterEntry& entry)
{
    entry.Reset();
    SParameterEntryAttributes attributes;
    attributes.persistent = "false";
    attributes.debugOnly = "false";
    int16_t index = 0;
    int8_t subIndex = 0;
    if (!m_handle.GetAttributeText("uniqueID", &attributes.uniqueID))
    {
        return false;
    }
    // Both attributes are optional: the results are ignored and the presets above are given
    // beforehand.
    m_handle.GetAttributeText("persistent", &attributes.persistent);
    m_handle.GetAttributeText("debugOnly", &attributes.debugOnly);
    if (!m_handle.GetChildElementInt16("index", &index) || !m_handle.GetChildElementInt8("subIndex", &subIndex) ||
        !ReadLabels(attributes.labels))
    {
        return false;
    }
    // The readers deliver signed numbers, and the casts restore the unsigned range by wrapping:
    // -24576 becomes index 40960 (0xA000), and -1 becomes subIndex 255.
    attributes.index = static_cast<uint16_t>(index);
    attributes.subIndex = static_cast<uint8_t>(subIndex);

    CParameterSimpleDataType type;
    if (ReadDataType(type))
    {
        attributes.dataType = &type;
    }
    else if (m_handle.HasChildElement("dataType", 0))
    {
        // An inline type that is not well-formed is no type at all.
        return false;
    }
    else if (m_handle.GoToChildElement("dataTypeIDRef", 0))
    {
        const bool named = m_handle.GetAttributeText("uniqueIDRef", &attributes.dataTypeIDRef);
        m_handle.GoToParentElement();
        if (!named)
        {
            return false;
        }
    }
    if (!ReadVariantAccess(&attributes.flagsIDRef, &attributes.access))
    {
        return false;
    }
    CParameterValue defaultValue;
    CParameterValue actualValue;
    // Both values are read in every variant, so a bad defaultValue rejects the parameter even in a
    // dictionary file, where the default is not kept afterwards.
    if (!ReadValueOrZero(defaultValue, "defaultValue") || !ReadValueOrZero(actualValue, "actualValue"))
    {
        return false;
    }
    if (m_variant != EProfileVariant::DeviceConfiguration)
    {
        m_handle.GetChildElementText("displayFormat", 0, &attributes.displayFormat);
    }
    if (m_variant != EProfileVariant::Dictionary)
    {
        // Typed by the entry's data type when SetAttributes types the defaults.
        entry.AddDefaultValue(defaultValue);
    }
    entry.SetAttributes(std::move(attributes));

    CParameterValue& value = entry.GetValue();
    if (entry.GetDataType() == nullptr)
    {
        // The entry's own display format is put back after the copy, which would otherwise bring
        // along that of the value just read.
        const int32_t format = value.GetFormat();
        value.CopyFrom(actualValue);
        value.SetFormat(format);
        return true;
    }
    value.SetDataType(entry.GetDataType());
    if (value.CopyDataFromReference(actualValue) != 0)
    {
        return true;
    }
    // The configuration files write a number in the unit of the parameter: it is taken back out
    // of that unit.
    double factor = 1.0;
    double offset = 0.0;
    // Base64 content is raw data and is not scaled. A unit with factor 1 and offset 0 changes
    // nothing, so such a value takes the plain conversion at the end, as does one for which
    // ReadValueUnit finds no usable unit.
    if (m_variant == EProfileVariant::Configuration && actualValue.GetEncoding() != "base64" &&
        ReadValueUnit(&factor, &offset) && (factor != 1.0 || offset != 0.0))
    {
        if (value.GetFormat() == ParameterFormat::kUnset)
        {
            value.InitFormat(entry.GetDataType(), actualValue.GetValueText(), actualValue.GetEncoding());
        }
        // The storage is sized from the data type before the scaled number is written into it.
        return value.AllocateData(entry.GetDataType()->GetStorageSize(SizeUnit::kBytes)) != 0 &&
               value.SetScaledText(factor, offset, actualValue.GetValueText(), ParameterFormat::kUnset) != 0;
    }
    return value.AssignConverted(actualValue) != 0;
}

// Collects the candidate units in order and lets the first one without a varDeclarationIDRef
// decide; later ones are not looked at. For a unit bound to a variable, then one with multiplier
// 0.1, then one with 10, the factor is 0.1. The outputs are written only when the result is true.
bool CProfileDocumentReader::ReadValueUnit(double* factor, double* offset)
{
    // The units in the order the description reader gives them to the entry: its own, those it
    // names, those of the quantities it names.
    std::vector<std::unique_ptr<CParameterUnit>> own;
    std::vector<const CParameterUnit*> units;
    if (m_handle.GoToChildElement("unit", 0))
    {
        do
        {
            auto unit = std::make_unique<CParameterUnit>();
            if (ReadUnit(*unit))
            {
                // The plain pointer is taken before the move, which empties unit; own keeps the
                // object alive until the method returns.
                units.push_back(unit.get());
                own.push_back(std::move(unit));
            }
        } while (m_handle.GoToNextSiblingElement("unit"));
        m_handle.GoToParentElement();
    }
    // Calls add for each named reference among the children and brings the cursor back to the
    // parameter element; children without a uniqueIDRef are passed over.
    const auto named = [&](const char* name, const auto& add) {
        if (!m_handle.GoToChildElement(name, 0))
        {
            return;
        }
        do
        {
            CStdStr uniqueIDRef;
            if (m_handle.GetAttributeText("uniqueIDRef", &uniqueIDRef))
            {
                add(uniqueIDRef);
            }
        } while (m_handle.GoToNextSiblingElement(name));
        m_handle.GoToParentElement();
    };
    // A reference that matches no unit of the document is skipped, and the next candidate moves
    // up.
    named("unitIDRef", [&](const CStdStr& uniqueIDRef) {
        if (const CParameterUnit* unit = m_documentUnits.FindUnit(uniqueIDRef))
        {
            units.push_back(unit);
        }
    });
    named("unitPhysicalQuantityIDRef", [&](const CStdStr& uniqueIDRef) {
        for (const auto& group : m_documentUnits.Groups())
        {
            for (const auto& quantity : group->PhysicalQuantities())
            {
                if (quantity->GetUniqueID() == uniqueIDRef)
                {
                    for (const auto& unit : quantity->Units())
                    {
                        units.push_back(unit.get());
                    }
                    // Leaves only the lambda: the first quantity with this ID supplies its units,
                    // and the following reference is still handled.
                    return;
                }
            }
        }
    });
    for (const CParameterUnit* unit : units)
    {
        if (!unit->GetVarDeclarationIDRef().empty())
        {
            continue;
        }
        // A unit in force only under a configuration or a condition of other values: which unit
        // the file was written in is not known here.
        if (unit->GetConfiguration() != nullptr || unit->GetConditionalSupport() != nullptr ||
            !unit->GetConditionalSupportIDRef().empty())
        {
            return false;
        }
        *factor = unit->GetMultiplier();
        *offset = unit->GetOffset();
        return true;
    }
    return false;
}

// Grouping depends on the order of the parameters. For index 0x2000, subIndex 0 and then 1 turn
// the plain entry into a structured one, and a subIndex 2 after that joins it. If 1 comes first
// and then 2, both stay plain top-level entries, because only a plain entry with subIndex 0 is
// turned into a structured one.
bool CProfileDocumentReader::InsertParameterEntry(CParameterDictionary& dictionary, const CParameterEntry& entry)
{
    auto copyOf = [](const CParameterEntry& plain) {
        return std::unique_ptr<CParameterEntry>(static_cast<CParameterEntry*>(plain.Clone()));
    };
    // The last top-level entry of the index decides.
    const auto& entries = dictionary.GetEntries();
    CParameterEntryBase* found = nullptr;
    for (auto it = entries.rbegin(); it != entries.rend() && found == nullptr; ++it)
    {
        found = (*it)->GetIndex() == entry.GetIndex() ? it->get() : nullptr;
    }
    if (found != nullptr && CParameterEntryBase::IsClassName(found, "CStructuredParameterEntry"))
    {
        static_cast<CStructuredParameterEntry*>(found)->AddSubEntry(copyOf(entry));
    }
    else if (found != nullptr && CParameterEntryBase::IsClassName(found, "CParameterEntry") &&
             static_cast<CParameterEntry*>(found)->GetSubIndex() == 0)
    {
        // This reference points into the dictionary, so the attributes and the copy must be taken
        // before RemoveEntry.
        const auto& first = static_cast<const CParameterEntry&>(*found);
        auto structured = std::make_unique<CStructuredParameterEntry>();
        structured->SetAttributes(first.GetUniqueID(), first.GetIndex(), first.GetLabels(), "");
        structured->AddSubEntry(copyOf(first));
        structured->AddSubEntry(copyOf(entry));
        dictionary.RemoveEntry(found);
        dictionary.AddEntry(std::move(structured));
    }
    else
    {
        dictionary.AddEntry(copyOf(entry));
    }
    return true;
}

bool CProfileDocumentReader::ResolveEntryReferences(CParameterEntry& entry, const CParameterTemplates* templates,
                                                    const CParameterDataTypes& types)
{
    if (!entry.GetDataTypeIDRef().empty())
    {
        const CParameterDataType* type = types.FindDataType(entry.GetDataTypeIDRef());
        if (type == nullptr)
        {
            return false;
        }
        // Has to precede SetDataType, so that the type is applied to a number and not to a label.
        ConvertEnumValueText(entry.GetValue(), *type);
        if (entry.SetDataType(type) == 0)
        {
            return false;
        }
    }
    if (templates != nullptr && !entry.GetFlagsIDRef().empty())
    {
        const CParameterFlags* flags = templates->FindFlags(entry.GetFlagsIDRef());
        if (flags == nullptr)
        {
            return false;
        }
        std::unique_ptr<CParameterFlags> copy(flags->Clone());
        return entry.SetFlags(*copy) != 0;
    }
    return true;
}

// With an entry labelled "On" whose value is 1, the text "On" becomes "1". The first entry that
// matches and has a decimal text wins; a text that equals no label is left as it is, so plain
// numbers pass through.
void CProfileDocumentReader::ConvertEnumValueText(CParameterValue& value, const CParameterDataType& type)
{
    if (type.GetTypeCode() != ParameterTypeCode::kEnumeration)
    {
        return;
    }
    for (const auto& enumEntry : static_cast<const CParameterEnumDataType&>(type).GetEntries())
    {
        CStdStr number;
        if (enumEntry->HasLabel(value.GetValueText()) != 0 &&
            enumEntry->value.GetText(&number, ParameterFormat::kDecimal) != 0)
        {
            value.SetValueEntry(number, "", nullptr, nullptr, kNoMultiplier, kNoOffset);
            return;
        }
    }
}

bool CProfileDocumentReader::ReadBackupTemplates(CXmlHandle& cursor, CParameterTemplates& templates)
{
    // A list without flags elements is valid and leaves the templates as they are.
    if (!cursor.GoToChildElement("flags", 0))
    {
        return true;
    }
    bool good = true;
    do
    {
        auto flags = std::make_unique<CParameterFlags>();
        CStdStr uniqueID;
        CStdStr backup;
        cursor.GetAttributeText("uniqueID", &uniqueID);
        if (cursor.GoToChildElement("Access", 0))
        {
            CStdStr access;
            CStdStr readRestrictions;
            CStdStr writeRestrictions;
            cursor.GetElementText(&access);
            cursor.GetAttributeText("ReadRestrictions", &readRestrictions);
            cursor.GetAttributeText("WriteRestrictions", &writeRestrictions);
            // Only an Access child that is refused ends the list; a flags element without one is
            // still added. Templates added before the failure remain in the list although the
            // result is false.
            good = flags->SetAccess(access, readRestrictions, writeRestrictions) != 0;
            cursor.GoToParentElement();
        }
        if (good)
        {
            cursor.GetChildElementText("Backup", 0, &backup);
            flags->SetBackupFlags(backup, "", "", "0");
            flags->SetUniqueID(uniqueID);
            templates.Flags().push_back(std::move(flags));
        }
    } while (good && cursor.GoToNextSiblingElement("flags"));
    cursor.GoToParentElement();
    return good;
}
