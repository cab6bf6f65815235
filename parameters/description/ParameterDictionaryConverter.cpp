/*
 * Turns the parameters of a device description into entries of a CANopen object dictionary.
 * ConvertEntry tells plain from structured parameters; both paths fill each object through
 * FillObjectEntry, which sets name, data type, limits, access, unit, default value and flags in
 * that order. Names, access and flags pass through steps that a derived converter can replace.
 * Invisible parameters and those without access are skipped as a success, while any other step
 * that fails ends the conversion of that entry with false.
 */
#include "parameters/description/ParameterDictionaryConverter.h"

#include "core/log/Log.h"
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/StructuredObjectEntry.h"
#include "core/text/DvxDataConversion.h"
#include "parameters/model/ParameterAllowedValues.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterFlags.h"
#include "parameters/model/ParameterTemplates.h"
#include "parameters/model/StructuredParameterEntry.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// CiA 306 object codes.
constexpr uint8_t kObjectVar = 7;
constexpr uint8_t kObjectArray = 8;
constexpr uint8_t kObjectRecord = 9;

// Unset and no access are the two codes for which a missing access text leaves the parameter out
// instead of failing it.
constexpr int32_t kAccessUnset = 0;
constexpr int32_t kAccessConst = 1;
constexpr int32_t kAccessRead = 2;
constexpr int32_t kAccessWrite = 3;
constexpr int32_t kAccessReadWrite = 4;
constexpr int32_t kAccessNoAccess = 5;

// The PDO mapping code of a parameter mapped into receive PDOs only.
constexpr int32_t kPdoReceive = 2;

// The label of the subindex 0 whose default value a read-only object keeps.
constexpr const char* kHighestSubIndexLabel = "Highest sub-index supported";

// Both ends belong to the range, so a single object has first equal to last.
struct SIndexRange
{
    uint16_t first;
    uint16_t last;
};

// The DOMAIN objects written as CiA data type 10 (structured data) rather than 15.
constexpr SIndexRange kStructuredDomainIndices[] = {
    {0x1F50, 0x1F50}, {0x2EC8, 0x2EC8}, {0x31E5, 0x31E9}, {0x324F, 0x324F}, {0x3260, 0x3260},
};

// The objects whose default value counts from the node id.
constexpr SObjectRange kNodeIdObjects[] = {
    {0x1014, 0x1014, 0, 0},
    {0x1200, 0x1200, 1, 2},
    {0x1400, 0x1403, 1, 1},
    {0x1800, 0x1803, 1, 1},
};

template <class Range>
bool InIndexRanges(const Range& ranges, uint16_t index)
{
    for (const auto& range : ranges)
    {
        if (index >= range.first && index <= range.last)
        {
            return true;
        }
    }
    return false;
}

// The CiA data type code of a structure by its signedness and size.
int StructureTypeCode(const CParameterDataType& type)
{
    // Sizes without an integer type of that width, such as 3 bytes, come out as unknown. 16 bytes
    // are accepted only for an unsigned structure.
    const uint32_t bytes = type.GetSize(SizeUnit::kBytes);
    if (type.IsSigned())
    {
        switch (bytes)
        {
        case 1: return DataTypeInt8;
        case 2: return DataTypeInt16;
        case 4: return DataTypeInt32;
        case 8: return DataTypeInt64;
        default: return DataTypeUnknown;
        }
    }
    switch (bytes)
    {
    case 1: return DataTypeUInt8;
    case 2: return DataTypeUInt16;
    case 4: return DataTypeUInt32;
    case 8: return DataTypeUInt64;
    case 16: return DataTypeArray;
    default: return DataTypeUnknown;
    }
}

// The parameter type code a sub-entry is compared by when a structured entry's kind is decided.
int32_t UniformityCode(const CParameterDataType* type)
{
    // Reduces a type to the code of its storage, so an enumeration on a UINT16 base compares equal
    // to a plain UINT16. Missing types, arrays and structures of odd size have no such code and
    // give kUnset.
    if (type == nullptr)
    {
        return ParameterTypeCode::kUnset;
    }
    switch (type->GetTypeCode())
    {
    case ParameterTypeCode::kArray:
        return ParameterTypeCode::kUnset;
    case ParameterTypeCode::kEnumeration:
        return static_cast<const CParameterEnumDataType*>(type)->GetBaseType().GetTypeCode();
    case ParameterTypeCode::kStructure:
    {
        const uint32_t bytes = type->GetSize(SizeUnit::kBytes);
        // Counting up from first relies on the codes for 8, 16, 32 and 64 bits following one
        // another, signed and unsigned alike. Renumbering ParameterTypeCode would break this.
        const int32_t first = type->IsSigned() ? ParameterTypeCode::kInt8 : ParameterTypeCode::kUInt8;
        switch (bytes)
        {
        case 1: return first;
        case 2: return first + 1;
        case 4: return first + 2;
        case 8: return first + 3;
        default: return ParameterTypeCode::kUnset;
        }
    }
    default:
        return type->GetTypeCode();
    }
}

bool IsDoublePrecision(const CParameterDataType& type)
{
    // Only a simple data type knows its precision; the cast gives null for other types, which then
    // count as single precision.
    const auto* simple = dynamic_cast<const CParameterSimpleDataType*>(&type);
    return simple != nullptr && simple->IsDoublePrecision();
}

// "0x" and the number in twice the type's byte count of hexadecimal digits.
CStdStr HexadecimalText(uint64_t number, const CParameterDataType* type)
{
    // The precision pads with zeros but does not cut: 0x1A in a 2-byte type becomes 0x001A.
    // Without a type it is 0 and nothing is padded.
    const int digits = type != nullptr ? static_cast<int>(2 * type->GetSize(SizeUnit::kBytes)) : 0;
    return CStdStr().Format("0x%.*I64X", digits, static_cast<unsigned long long>(number));
}

bool IsReal(const CParameterDataType& type)
{
    return type.GetTypeCode() == ParameterTypeCode::kFloat;
}

// A REAL32 or REAL64 number as the shortest decimal text that reads back to the same bits.
CStdStr RealText(double number, const CParameterDataType& type)
{
    CStdStr text;
    const CDvxDataConversion conversion;
    if (IsDoublePrecision(type))
    {
        conversion.DoubleToShortestText(number, &text);
    }
    else
    {
        // Narrowing to float first keeps the text short: a REAL32 of 0.1 is held in a double as
        // 0.10000000149..., and those extra digits mean nothing for a REAL32.
        conversion.FloatToShortestText(static_cast<float>(number), &text);
    }
    return text;
}

// The tightest stored number of a REAL range's bounds, the largest minimum or the smallest
// maximum; a REAL takes any number, so the bound is not snapped onto the unit's grid.
bool TightestRealBound(const std::vector<std::unique_ptr<CParameterValue>>& bounds, bool minimum, double* number)
{
    bool found = false;
    for (const auto& bound : bounds)
    {
        double x = 0.0;
        // Factor 1 and offset 0 read the stored number without the unit. Bounds that are null,
        // unreadable or NaN are passed over; a NaN taken as the first bound would stay, as no
        // comparison with it is true.
        if (bound == nullptr || !bound->GetScaledDouble(1.0, 0.0, &x) || std::isnan(x))
        {
            continue;
        }
        // The first usable bound is always taken, because *number holds nothing valid before it.
        // After that, minimums -10 and -5 give -5, and maximums 100 and 50 give 50.
        if (!found || (minimum ? x > *number : x < *number))
        {
            *number = x;
            found = true;
        }
    }
    return found;
}

// The minimum and maximum of the range as limit texts by the value's display format. Numbers of
// REAL32 and REAL64 are written whole and signed integers in decimal whatever the format: a
// hexadecimal text reads as the unsigned number of its digits in other tools.
bool FormatRangeLimits(const CParameterRange& range, const CParameterDataType& type, int32_t format, double factor,
                       double offset, CStdStr* minimum, CStdStr* maximum)
{
    // REAL types are handled before the format is looked at, since the integer paths below would
    // lose their fraction. Both bounds have to exist, otherwise no text is written.
    if (IsReal(type))
    {
        double limits[2] = {};
        if (!TightestRealBound(range.Minimums(), true, &limits[0]) ||
            !TightestRealBound(range.Maximums(), false, &limits[1]))
        {
            return false;
        }
        *minimum = RealText(limits[0], type);
        *maximum = RealText(limits[1], type);
        return true;
    }
    // An INT16 of -1 would be 0xFFFF in hexadecimal, which another tool may read as 65535; decimal
    // keeps the sign.
    if (format == ParameterFormat::kHexadecimal && type.IsSigned())
    {
        format = ParameterFormat::kDecimal;
    }
    switch (format)
    {
    case ParameterFormat::kDecimal:
        if (type.IsSigned())
        {
            int64_t low = 0;
            int64_t high = 0;
            if (!range.GetMinimum(factor, offset, &low) || !range.GetMaximum(factor, offset, &high))
            {
                return false;
            }
            minimum->Format("%I64i", static_cast<long long>(low));
            maximum->Format("%I64i", static_cast<long long>(high));
            return true;
        }
        // Unsigned decimal continues into the hexadecimal case, as both read the limits as
        // uint64_t. The test of format further down picks the notation.
        [[fallthrough]];
    case ParameterFormat::kHexadecimal:
    {
        uint64_t low = 0;
        uint64_t high = 0;
        if (!range.GetMinimum(factor, offset, &low, nullptr) || !range.GetMaximum(factor, offset, &high, nullptr))
        {
            return false;
        }
        if (format == ParameterFormat::kHexadecimal)
        {
            *minimum = HexadecimalText(low, &type);
            *maximum = HexadecimalText(high, &type);
        }
        else
        {
            minimum->Format("%I64u", static_cast<unsigned long long>(low));
            maximum->Format("%I64u", static_cast<unsigned long long>(high));
        }
        return true;
    }
    // The limits are read in the unit and then put through a value of the parameter's type, which
    // turns them back into stored numbers. The texts are therefore raw integers, like those of the
    // other formats.
    case ParameterFormat::kScaled:
    {
        double limits[2] = {};
        if (!range.GetMinimum(factor, offset, &limits[0], nullptr) || !range.GetMaximum(factor, offset, &limits[1], nullptr))
        {
            return false;
        }
        CStdStr* texts[2] = {minimum, maximum};
        for (int limit = 0; limit < 2; ++limit)
        {
            CParameterValue raw;
            int64_t number = 0;
            if (!raw.SetDataType(&type) || !raw.SetScaledDouble(factor, offset, limits[limit]) ||
                !raw.GetScaledInt64(1.0, 0.0, &number))
            {
                // The minimum may already be written when the maximum fails here, so the caller
                // has to discard both texts on false.
                return false;
            }
            texts[limit]->Format("%I64i", static_cast<long long>(number));
        }
        return true;
    }
    // Other formats give no limits and are no error; the texts stay as the caller passed them.
    default:
        return true;
    }
}

void LogLeftOut(const CParameterEntry& entry)
{
    Log(LogTypeWarning, CUserDefinedMessageLevel("Parameters"),
        CStdStr().Format("Parameter %s (0x%.4X sub 0x%.2X) has no access; it is left out of the object dictionary",
                         entry.GetUniqueID().c_str(), entry.GetIndex(), entry.GetSubIndex()));
}
}

bool CParameterDictionaryConverter::ConvertEntry(const CParameterEntryBase* entry,
                                                 CObjectDictionary* objectDictionary) const
{
    if (entry == nullptr || objectDictionary == nullptr)
    {
        return false;
    }
    // The class name is checked before each static_cast and is what makes the downcast valid. An
    // entry of a class other than these two is refused with false.
    if (CParameterEntryBase::IsClassName(entry, "CParameterEntry"))
    {
        const auto& parameter = static_cast<const CParameterEntry&>(*entry);
        if (!parameter.IsVisible())
        {
            // A hidden parameter is a success without an entry, so it does not stop a caller that
            // converts a whole list.
            return true;
        }
        CObjectEntry objectEntry;
        switch (FillObjectEntry(parameter, objectEntry))
        {
        case EFill::Filled:
            return objectDictionary->AddEntry(&objectEntry);
        // Left out is also a success; the warning in the log is the only trace of it.
        case EFill::LeftOut:
            LogLeftOut(parameter);
            return true;
        case EFill::Failed:
            return false;
        }
        return false;
    }
    if (CParameterEntryBase::IsClassName(entry, "CStructuredParameterEntry"))
    {
        return ConvertStructuredEntry(static_cast<const CStructuredParameterEntry&>(*entry), *objectDictionary);
    }
    return false;
}

int CParameterDictionaryConverter::MapSimpleTypeCode(int32_t typeCode, uint16_t index, bool doublePrecision)
{
    switch (typeCode)
    {
    case ParameterTypeCode::kInt8: return DataTypeInt8;
    case ParameterTypeCode::kInt16: return DataTypeInt16;
    case ParameterTypeCode::kInt32: return DataTypeInt32;
    case ParameterTypeCode::kInt64: return DataTypeInt64;
    case ParameterTypeCode::kUInt8: return DataTypeUInt8;
    case ParameterTypeCode::kUInt16: return DataTypeUInt16;
    case ParameterTypeCode::kUInt32: return DataTypeUInt32;
    case ParameterTypeCode::kUInt64: return DataTypeUInt64;
    case ParameterTypeCode::kFloat: return doublePrecision ? DataTypeReal64 : DataTypeFloat;
    case ParameterTypeCode::kString: return DataTypeString;
    // The index matters only for domains: 0x31E6 lies in the listed range 0x31E5 to 0x31E9 and
    // becomes DataTypeStruct, 0x31EA becomes DataTypeDomain.
    case ParameterTypeCode::kDomain:
        return InIndexRanges(kStructuredDomainIndices, index) ? DataTypeStruct : DataTypeDomain;
    case ParameterTypeCode::kStructure: return DataTypeUInt32;
    case ParameterTypeCode::kBoolean: return DataTypeBoolean;
    default: return DataTypeUnknown;
    }
}

// False means that this rule does not apply or that the text was refused, so a caller can chain it
// with || to the next source of the access, as long as it comes first.
bool CParameterDictionaryConverter::SetRwwAccess(const CParameterEntry& entry, CObjectEntry& objectEntry)
{
    return entry.GetPdoMapping() == kPdoReceive && objectEntry.SetAccessTypeText("rww");
}

bool CParameterDictionaryConverter::SetAccessFromFlagsTemplate(const CParameterEntry& entry,
                                                               CObjectEntry& objectEntry) const
{
    // Without templates or a reference there is nothing to look up. False leaves the choice of
    // another access source to the caller.
    if (m_templates == nullptr || entry.GetFlagsIDRef().empty())
    {
        return false;
    }
    const CParameterFlags* flags = m_templates->FindFlags(entry.GetFlagsIDRef());
    CStdStr access;
    if (flags == nullptr || !flags->GetAccessText(&access))
    {
        return false;
    }
    static constexpr std::pair<const char*, const char*> kAccessTexts[] = {
        {"readWrite", "RW"}, {"write", "WO"}, {"read", "RO"}, {"const", "Const"}};
    for (const auto& [text, accessType] : kAccessTexts)
    {
        // The comparison ignores case and takes the whole text, so "write" does not match
        // "readWrite".
        if (access.CompareNoCase(text) == 0)
        {
            return objectEntry.SetAccessTypeText(accessType);
        }
    }
    return false;
}

bool CParameterDictionaryConverter::SetAccessKindText(const CParameterEntry& entry, CObjectEntry& objectEntry)
{
    switch (entry.GetAccess())
    {
    case kAccessConst: return objectEntry.SetAccessTypeText("Const");
    case kAccessRead: return objectEntry.SetAccessTypeText("RO");
    case kAccessWrite: return objectEntry.SetAccessTypeText("WO");
    case kAccessReadWrite: return objectEntry.SetAccessTypeText("RW");
    // Unset, no access and unknown codes set nothing; FillObjectEntry then decides between leaving
    // out and failing.
    default: return false;
    }
}

bool CParameterDictionaryConverter::SetLabelOrReserved(const CParameterEntryBase& entry, bool reserved,
                                                       CObjectEntryBase& objectEntry)
{
    CStdStr name = "Reserved";
    // With reserved set, the label is not read at all, so an entry without a label can still be
    // named. Otherwise a missing label is a failure.
    if (!reserved && !entry.GetLabelText(&name))
    {
        return false;
    }
    objectEntry.SetName(name);
    return true;
}

bool CParameterDictionaryConverter::ConvertStructuredEntry(const CStructuredParameterEntry& entry,
                                                           CObjectDictionary& objectDictionary) const
{
    // The structure is built up locally and added at the end, so a failing sub-entry leaves the
    // dictionary without a half-filled object.
    CStructuredObjectEntry structured;
    if (!structured.SetIndexText(CStdStr().Format("0x%.4X", entry.GetIndex())) || !SetEntryName(entry, structured))
    {
        return false;
    }
    structured.m_objectType = static_cast<uint8_t>(ObjectTypeOf(entry));
    for (const auto& subEntry : entry.GetSubEntries())
    {
        if (!subEntry->IsVisible())
        {
            continue;
        }
        CObjectEntry objectEntry;
        const EFill fill = FillObjectEntry(*subEntry, objectEntry);
        if (fill == EFill::LeftOut)
        {
            LogLeftOut(*subEntry);
            // Only this sub-entry is dropped; the others keep their own sub-indices, so the object
            // may have gaps.
            continue;
        }
        // FillObjectEntry has already named the entry through SetEntryName. SetSubEntryName must
        // run after it, so that the name chosen with knowledge of the parent is the one that
        // stays.
        if (fill == EFill::Failed || !SetSubEntryName(entry, *subEntry, objectEntry) ||
            !structured.AddSubEntry(&objectEntry))
        {
            return false;
        }
    }
    // A structure whose sub-entries were all hidden or left out is not added, yet counts as
    // converted.
    return structured.GetSubEntries().empty() || objectDictionary.AddEntry(&structured);
}

// The order of the steps matters: SetObjectDefaultValue reads the data type that is set here
// first. LeftOut can come only from the access step, so a parameter without access but with an
// unusable name is reported as Failed.
CParameterDictionaryConverter::EFill CParameterDictionaryConverter::FillObjectEntry(const CParameterEntry& entry,
                                                                                    CObjectEntry& objectEntry) const
{
    if (!objectEntry.SetIndexText(CStdStr().Format("0x%.4X", entry.GetIndex())) || !SetEntryName(entry, objectEntry))
    {
        return EFill::Failed;
    }
    objectEntry.m_objectType = kObjectVar;
    if (!objectEntry.SetSubIndexText(CStdStr().Format("0x%.2X", entry.GetSubIndex())) ||
        !objectEntry.SetDataType(ObjectDataTypeOf(entry)))
    {
        return EFill::Failed;
    }
    const int32_t access = entry.GetAccess();
    // Limits restrict what may be written, so constant and read-only objects get none.
    if ((access == kAccessWrite || access == kAccessReadWrite) && !SetObjectLimits(entry, objectEntry))
    {
        return EFill::Failed;
    }
    if (!SetAccessType(entry, objectEntry))
    {
        // A refused access text is expected for a parameter that has no access. For the other
        // codes it is an error.
        return access == kAccessUnset || access == kAccessNoAccess ? EFill::LeftOut : EFill::Failed;
    }
    // Factor 1 and offset 0 are the neutral scaling. Only the factor and the unit label go into
    // the object entry, the offset does not.
    double factor = 1.0;
    double offset = 0.0;
    CStdStr unitLabel;
    entry.GetUnitScaling(CStdStr(), &factor, &offset, &unitLabel);
    objectEntry.SetMultiplierAndUnit(static_cast<float>(factor), unitLabel);
    if (!SetObjectDefaultValue(entry, objectEntry))
    {
        return EFill::Failed;
    }
    objectEntry.m_pdoMapping = entry.GetPdoMapping();
    return SetObjFlags(entry, objectEntry) ? EFill::Filled : EFill::Failed;
}

bool CParameterDictionaryConverter::HasUniformSubEntryTypes(const CStructuredParameterEntry& entry)
{
    bool any = false;
    int32_t reference = ParameterTypeCode::kUnset;
    for (const auto& subEntry : entry.GetSubEntries())
    {
        // Sub-index 0 of a structured object gives its highest sub-index and is usually a UINT8.
        // Counting it would make an array of UINT32 elements look mixed.
        if (!subEntry->IsVisible() || subEntry->GetSubIndex() == 0)
        {
            continue;
        }
        any = true;
        const int32_t code = UniformityCode(subEntry->GetDataType());
        // The first code that is set becomes the reference. UINT16, an enumeration on UINT16 and
        // UINT16 are uniform; UINT16 followed by INT16 ends the search with false.
        if (reference == ParameterTypeCode::kUnset)
        {
            reference = code;
        }
        else if (code != reference)
        {
            return false;
        }
    }
    // Without a visible sub-entry above 0 there is nothing to compare, and the object is not
    // treated as an array.
    return any;
}

int CParameterDictionaryConverter::ObjectTypeOf(const CStructuredParameterEntry& entry)
{
    // A type given by the description wins. 0 means not given and goes on to the rules below,
    // while an unknown type yields object code 0.
    switch (entry.GetObjectType())
    {
    case CStructuredParameterEntry::kArray:
        return kObjectArray;
    case CStructuredParameterEntry::kRecord:
        return kObjectRecord;
    case 0:
        break;
    default:
        return 0;
    }
    const uint16_t index = entry.GetIndex();
    // The SDO server object and the PDO mapping objects are records by the CANopen standard,
    // although their elements may all have one type. Without this test the uniformity rule would
    // make them arrays.
    if (index == 0x1200 || (index >= 0x1600 && index <= 0x17FF) || (index >= 0x1A00 && index <= 0x1BFF))
    {
        return kObjectRecord;
    }
    return HasUniformSubEntryTypes(entry) ? kObjectArray : kObjectRecord;
}

int CParameterDictionaryConverter::ObjectDataTypeOf(const CParameterEntry& entry)
{
    const CParameterDataType* type = entry.GetDataType();
    if (type == nullptr)
    {
        return DataTypeUnknown;
    }
    switch (type->GetTypeCode())
    {
    case ParameterTypeCode::kArray:
        return DataTypeUnknown;
    case ParameterTypeCode::kEnumeration:
    {
        const CParameterSimpleDataType& base = static_cast<const CParameterEnumDataType*>(type)->GetBaseType();
        // An enumeration is stored as its base type. Index 0 lies in none of the listed domain
        // ranges, so the object's own index has no influence here.
        return MapSimpleTypeCode(base.GetTypeCode(), 0, base.IsDoublePrecision());
    }
    case ParameterTypeCode::kStructure:
        // Structures are sized here, so an 8-byte unsigned one becomes DataTypeUInt64 instead of
        // the fixed DataTypeUInt32 of MapSimpleTypeCode.
        return StructureTypeCode(*type);
    default:
        return MapSimpleTypeCode(type->GetTypeCode(), entry.GetIndex(), IsDoublePrecision(*type));
    }
}

bool CParameterDictionaryConverter::SetObjectLimits(const CParameterEntry& entry, CObjectEntry& objectEntry)
{
    const CParameterAllowedValues* allowedValues = entry.FindAllowedValues(CStdStr());
    const CParameterDataType* type = entry.GetDataType();
    const CParameterRange* range = allowedValues != nullptr ? allowedValues->FindActiveRange() : nullptr;
    // A parameter without a type or an active range has no limits, which is a success.
    if (type == nullptr || range == nullptr)
    {
        return true;
    }
    double factor = 1.0;
    double offset = 0.0;
    entry.GetUnitScaling(CStdStr(), &factor, &offset, nullptr);
    CStdStr minimum;
    CStdStr maximum;
    if (!FormatRangeLimits(*range, *type, entry.GetValue().GetFormat(), factor, offset, &minimum, &maximum))
    {
        // Both texts are cleared together, so that an entry does not end up with a minimum but no
        // maximum.
        minimum.clear();
        maximum.clear();
    }
    // The low result is kept aside so that the high limit is set even when the low one was
    // refused.
    const bool low = objectEntry.SetLowLimitText(minimum);
    return objectEntry.SetHighLimitText(maximum) && low;
}

bool CParameterDictionaryConverter::SetObjectDefaultValue(const CParameterEntry& entry, CObjectEntry& objectEntry)
{
    bool result = true;
    const int32_t access = entry.GetAccess();
    if (objectEntry.m_dataType == DataTypeStruct)
    {
        // Structured data carries no default value of its own.
    }
    else if (access == kAccessWrite || access == kAccessReadWrite)
    {
        result = SetWritableDefaultValue(entry, objectEntry);
    }
    else if (access == kAccessConst || access == kAccessRead)
    {
        CStdStr label;
        CStdStr text;
        // Of the read-only and constant objects, only the one with this exact label keeps a
        // default: its number describes the structure, not a measured value.
        if (entry.GetLabelText(&label) && label == kHighestSubIndexLabel &&
            entry.GetDefaultValueText(&text, nullptr, ParameterFormat::kOwn) && !text.empty())
        {
            result = objectEntry.SetDefaultValueText(text);
            const CParameterValue* value = result ? entry.FindActiveDefaultValue() : nullptr;
            // Decimal and label values get the number format "0" next to the text; a hexadecimal
            // value keeps the format it has.
            if (value != nullptr &&
                (value->GetFormat() == ParameterFormat::kDecimal || value->GetFormat() == ParameterFormat::kLabel))
            {
                result = objectEntry.SetNumberFormatFromText("0");
            }
        }
    }
    // This runs whatever the access is, and last, because it replaces a default text set above.
    // Keeping both results in variables ensures that it also runs after a failure.
    const bool nodeId = ApplyNodeIdDefault(entry, objectEntry);
    return result && nodeId;
}

bool CParameterDictionaryConverter::SetWritableDefaultValue(const CParameterEntry& entry, CObjectEntry& objectEntry)
{
    const CParameterValue* value = entry.FindActiveDefaultValue();
    // No default value is no error. The same holds for one that cannot be read: its text stays
    // empty and the entry is left without a default.
    if (value == nullptr)
    {
        return true;
    }
    const CParameterDataType* type = value->GetDataType();
    CStdStr text;
    // The label format is tested before the type, since this path does not need one. Asking for
    // decimal gives the number behind the label, as an object dictionary has no use for the label
    // text.
    if (value->GetFormat() == ParameterFormat::kLabel)
    {
        entry.GetDefaultValueText(&text, nullptr, ParameterFormat::kDecimal);
    }
    else if (type == nullptr)
    {
        return true;
    }
    else if (IsReal(*type))
    {
        double number = 0.0;
        // Factor 1 and offset 0 give the stored number, as in the paths below: the default is what
        // the device holds, not the value in its unit.
        if (value->GetScaledDouble(1.0, 0.0, &number))
        {
            text = RealText(number, *type);
        }
    }
    else if (type->IsSigned())
    {
        // Decimal also for a hexadecimal value, which other tools read as unsigned.
        int64_t number = 0;
        if (value->GetScaledInt64(1.0, 0.0, &number))
        {
            text.Format("%I64i", static_cast<long long>(number));
        }
    }
    else if (value->GetFormat() == ParameterFormat::kHexadecimal)
    {
        uint64_t number = 0;
        if (value->GetUInt64(&number))
        {
            // The number of digits follows the type of the parameter, while the choice of the path
            // followed the type of the value.
            text = HexadecimalText(number, entry.GetDataType());
        }
    }
    else
    {
        uint64_t number = 0;
        if (value->GetScaledUInt64(1.0, 0.0, &number))
        {
            text.Format("%I64u", static_cast<unsigned long long>(number));
        }
    }
    if (!text.empty())
    {
        objectEntry.SetDefaultValueText(text);
    }
    return true;
}

bool CParameterDictionaryConverter::ApplyNodeIdDefault(const CParameterEntry& entry, CObjectEntry& objectEntry)
{
    if (!IsListedObject(kNodeIdObjects, entry.GetIndex(), entry.GetSubIndex()))
    {
        return true;
    }
    CStdStr text;
    // An object without a default text is left alone; a bare "$NODEID+" would not be a valid
    // expression.
    if (!entry.GetDefaultValueText(&text, nullptr, ParameterFormat::kOwn) || text.empty())
    {
        return true;
    }
    // The prefix tells readers of the dictionary to add the node id: a default of 0x80 for 0x1014
    // becomes $NODEID+0x80, which is 0x85 on node 5.
    return objectEntry.SetDefaultValueText("$NODEID+" + text);
}
