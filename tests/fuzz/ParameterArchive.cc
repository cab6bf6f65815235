// Fuzz target: the archive loaders of the parameter model. The first byte chooses what loads from
// the rest: a value, a data type dictionary, labels, an entry, a structured entry, or one of the
// template kinds an entry holds (allowed values, a conditional support, a value configuration
// set). Whatever loads stores bytes that load and store the same; whatever does not load raises
// CArchiveException and is left empty.
#include "core/archive/Archive.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterAllowedValues.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterConfigurationSet.h"
#include "parameters/model/ParameterDataTypes.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterUnit.h"
#include "parameters/model/ParameterValue.h"
#include "parameters/model/StructuredParameterEntry.h"
#include "tests/fuzz/ArchiveRoundTrip.h"

#include <memory>

namespace
{
// Whatever a loaded entry holds, its value, unit, range and default answers never crash.
void Exercise(CParameterEntry& entry)
{
    double minimum = 0.0;
    double maximum = 0.0;
    std::vector<double> values;
    std::vector<CStdStr> texts;
    CStdStr text;
    entry.FindActiveUnit();
    entry.GetRange(&minimum, &maximum);
    entry.GetAllowedValues(&values);
    entry.GetAllowedValueTexts(&texts, 0);
    entry.GetDefaultValueText(&text, &text, 0);
    entry.GetDefaultScaledValue(&minimum, &text);
    entry.ConformValue();
    entry.IsVisible();
    std::unique_ptr<CParameterEntryBase> clone(entry.Clone());
}

template <class TObject, class IsEmpty>
void Check(const uint8_t* data, size_t size, IsEmpty isEmpty)
{
    TObject object;
    try
    {
        CArchive loading(data, size);
        object.Serialize(loading);
    }
    catch (const CArchiveException&)
    {
        FuzzCheck(isEmpty(object), "an object whose archive is refused is left empty");
        return;
    }
    CheckArchiveRoundTrip(object);
    // Texts and numbers of a loaded value never crash, whatever it holds.
    if constexpr (std::is_same_v<TObject, CParameterValue>)
    {
        CStdStr text;
        double number = 0.0;
        for (int format = 0; format <= 7; ++format)
        {
            object.GetText(&text, format);
        }
        object.GetDouble(&number);
        object.SetScaledText(1.0, 0.0, object.GetValueText(), 0);
    }
    if constexpr (std::is_same_v<TObject, CParameterEntry>)
    {
        Exercise(object);
    }
    if constexpr (std::is_same_v<TObject, CParameterConditionalSupport>)
    {
        object.Evaluate();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    switch (data[0] % 8)
    {
    case 0:
        Check<CParameterValue>(data + 1, size - 1, [](const CParameterValue& value) {
            return value.GetDataType() == nullptr && value.GetDataSize() == 0 && value.GetReference() == nullptr &&
                   value.GetValueText().empty();
        });
        break;
    case 1:
        Check<CParameterDataTypes>(data + 1, size - 1, [](CParameterDataTypes& types) {
            return types.GetArrays().empty() && types.GetStructs().empty() && types.GetEnums().empty();
        });
        break;
    case 2:
        Check<CLabels>(data + 1, size - 1, [](const CLabels& labels) {
            return labels.GetLabels().empty() && labels.GetDescriptions().empty() && labels.GetLanguage().empty();
        });
        break;
    case 3:
        Check<CParameterEntry>(data + 1, size - 1, [](CParameterEntry& entry) {
            return entry.GetUniqueID().empty() && entry.Units().empty() && entry.AllowedValues().empty() &&
                   entry.DefaultValues().empty() && entry.GetObjFlags() == -1 && entry.GetDataType() == nullptr;
        });
        break;
    case 4:
        Check<CStructuredParameterEntry>(data + 1, size - 1, [](const CStructuredParameterEntry& entry) {
            return entry.GetUniqueID().empty() && entry.GetEntryCount() == 0 && entry.GetObjectType() == 0;
        });
        break;
    case 5:
        Check<CParameterAllowedValues>(data + 1, size - 1, [](CParameterAllowedValues& allowed) {
            return allowed.GetUniqueID().empty() && allowed.Ranges().empty() && allowed.Values().empty() &&
                   allowed.ConfigurationSets().empty() && allowed.GetConditionalSupport() == nullptr;
        });
        break;
    case 6:
        Check<CParameterConditionalSupport>(data + 1, size - 1, [](CParameterConditionalSupport& support) {
            return support.GetUniqueID().empty() && support.Cases().empty() && support.IsSupported() == 0;
        });
        break;
    default:
        Check<CParameterConfigurationSet>(data + 1, size - 1, [](const CParameterConfigurationSet& set) {
            return set.GetUniqueID().empty() && set.Configurations().empty();
        });
        break;
    }
    return 0;
}
