// Fuzz target: the archive loaders of the parameter model. The first byte chooses what loads from
// the rest: a value, a data type dictionary or labels. Whatever loads stores bytes that load and
// store the same; whatever does not load raises CArchiveException and is left empty.
#include "core/archive/Archive.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterDataTypes.h"
#include "parameters/model/ParameterValue.h"
#include "tests/fuzz/ArchiveRoundTrip.h"

namespace
{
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
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    switch (data[0] % 3)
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
    default:
        Check<CLabels>(data + 1, size - 1, [](const CLabels& labels) {
            return labels.GetLabels().empty() && labels.GetDescriptions().empty() && labels.GetLanguage().empty();
        });
        break;
    }
    return 0;
}
