// Fuzz target: the archive loaders of the description objects. The first byte chooses what loads
// from the rest: a user message (its elements created by class name), a communication error, or a
// trigger on a channel, on a parameter or free.
// Whatever loads stores bytes that load and store the same; whatever does not load raises
// CArchiveException and is left empty.
#include "core/archive/Archive.h"
#include "parameters/description/ParameterCommError.h"
#include "parameters/description/Trigger.h"
#include "parameters/description/UserMessage.h"
#include "tests/fuzz/ArchiveRoundTrip.h"

#include <memory>
#include <vector>

namespace
{
// Whatever a loaded message holds, its texts, references and clone never crash and the clone
// holds elements of the same classes.
void Exercise(CUserMessage& message)
{
    std::vector<CParameterReference*> references;
    for (const auto& element : message.Elements())
    {
        element->GetText();
        element->CollectReferences(references);
    }
    std::unique_ptr<CUserMessage> clone(message.Clone());
    FuzzCheck(clone->Elements().size() == message.Elements().size(), "a clone holds every element");
    CheckArchiveRoundTrip(*clone);
}

bool IsEmptyTrigger(const CTriggerBase& trigger)
{
    return trigger.Modes().empty() && trigger.GetConfiguration() == nullptr && trigger.GetConditionalSupport() == nullptr &&
           trigger.GetConditionalSupportIDRef().empty();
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
    if constexpr (std::is_same_v<TObject, CUserMessage>)
    {
        Exercise(object);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    switch (data[0] % 5)
    {
    case 0:
        Check<CUserMessage>(data + 1, size - 1, [](const CUserMessage& message) { return message.Elements().empty(); });
        break;
    case 1:
        Check<CParameterCommError>(data + 1, size - 1, [](const CParameterCommError& error) {
            return error.GetUniqueID().empty() && error.GetErrorCode() == 0 && error.GetLabels().GetLabels().empty() &&
                   error.GetLabels().GetDescriptions().empty() && error.GetLabels().GetLanguage().empty();
        });
        break;
    case 2:
        Check<CTriggerChannel>(data + 1, size - 1, [](const CTriggerChannel& trigger) {
            return IsEmptyTrigger(trigger) && trigger.GetChannelReference().GetUniqueIDRef().empty();
        });
        break;
    case 3:
        Check<CTriggerParameter>(data + 1, size - 1, [](const CTriggerParameter& trigger) {
            return IsEmptyTrigger(trigger) && trigger.GetParameterReference().GetUniqueIDRef().empty();
        });
        break;
    default:
        Check<CTrigger>(data + 1, size - 1, [](const CTrigger& trigger) {
            return IsEmptyTrigger(trigger) && trigger.GetUniqueID().empty() && trigger.GetLabel().empty();
        });
        break;
    }
    return 0;
}
