// CEddFile: the elements of one dataRecorder: its templates (channel and parameter selections,
// trigger attributes, trigger conditions), its buffer or recorder parameters, its channels and
// its recorder configurations. The trigger groups are in EddFileTriggers.cpp.
#include "parameters/description/EddFile.h"

#include "parameters/description/DataRecorder.h"
#include "parameters/description/ParameterSelection.h"
#include "parameters/description/RecorderBuffer.h"
#include "parameters/description/RecorderChannel.h"
#include "parameters/description/RecorderConfiguration.h"
#include "parameters/description/RecorderTemplates.h"
#include "parameters/description/TriggerAttribute.h"
#include "parameters/description/TriggerCondition.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterReference.h"
#include "parameters/model/ParameterUnit.h"

// Builds each selection completely in a local object and appends it last, so a refused
// channelSelection leaves the template list as it was. The uniqueID matters beyond this list:
// ReadChannelTriggers finds the selection by it and makes one trigger for each reference stored
// here.
bool CEddFile::ReadChannelSelections(CRecorderTemplates& templates)
{
    return ForEachChild("channelSelection", [&] {
        auto selection = std::make_unique<CRecorderChannelSelection>();
        CStdStr uniqueID;
        std::vector<CStdStr> channels;
        // The HasChildElement test makes at least one channelIDRef mandatory, so a selection
        // without channels is refused rather than stored empty.
        if (!m_handle.GetAttributeText("uniqueID", &uniqueID) || !m_handle.HasChildElement("channelIDRef", 0) ||
            !ReadIDRefs("channelIDRef", channels))
        {
            LogLine("channelSelection", "no uniqueID, or no channelIDRef with uniqueIDRef");
            return false;
        }
        selection->SetUniqueID(uniqueID);
        for (const CStdStr& channel : channels)
        {
            auto reference = std::make_unique<CRecorderChannelReference>();
            reference->SetUniqueIDRef(channel);
            selection->References().push_back(std::move(reference));
        }
        templates.ChannelSelections().push_back(std::move(selection));
        return true;
    });
}

// Works like ReadChannelSelections, with an optional list of user levels on top.
// ReadParameterTriggers later finds the selection by its uniqueID and makes one trigger for each
// parameter in it.
bool CEddFile::ReadParameterSelections(CRecorderTemplates& templates)
{
    return ForEachChild("parameterSelection", [&] {
        auto selection = std::make_unique<CParameterSelection>();
        CStdStr uniqueID;
        std::vector<CStdStr> parameters;
        bool good = m_handle.GetAttributeText("uniqueID", &uniqueID) && m_handle.HasChildElement("paramIDRef", 0) &&
                    ReadIDRefs("paramIDRef", parameters);
        // A missing userLevels element is no error, but an unreadable entry inside a present one
        // refuses the whole selection. The step back to the parent is tied to having entered the
        // element, not to the result, so the cursor ends on the parameterSelection either way.
        if (good && m_handle.GoToChildElement("userLevels", 0))
        {
            good = ReadIDRefs("userLevelIDRef", selection->UserLevels());
            m_handle.GoToParentElement();
        }
        if (!good)
        {
            LogLine("parameterSelection", "no uniqueID, no paramIDRef, or an IDRef without uniqueIDRef");
            return false;
        }
        selection->SetUniqueID(uniqueID);
        for (const CStdStr& parameter : parameters)
        {
            selection->AddParameter(parameter, true);
        }
        templates.ParameterSelections().push_back(std::move(selection));
        return true;
    });
}

bool CEddFile::ReadTriggerAttributes(CRecorderTemplates& templates)
{
    return ForEachChild("triggerAttribute", [&] {
        auto attribute = std::make_unique<CTriggerAttribute>();
        if (!ReadTriggerAttribute(*attribute))
        {
            return false;
        }
        templates.TriggerAttributes().push_back(std::move(attribute));
        return true;
    });
}

// Fills the attribute from the element under the cursor. The uniqueID and labels are stored before
// the type is checked, so after a false result the attribute can be half filled;
// ReadTriggerAttributes drops it in that case.
bool CEddFile::ReadTriggerAttribute(CTriggerAttribute& attribute)
{
    attribute.Clear();
    CStdStr type;
    CStdStr uniqueID;
    CLabels labels;
    if (!m_handle.GetAttributeText("type", &type) || !m_handle.GetAttributeText("uniqueID", &uniqueID) ||
        !ReadLabels(labels))
    {
        LogLine("triggerAttribute", "no type or uniqueID, or a label without lang");
        return false;
    }
    attribute.SetUniqueID(uniqueID);
    attribute.GetLabels().CopyFrom(labels);
    if (type != "edit")
    {
        LogLine("triggerAttribute", "type \"" + type + "\" is not edit");
        return false;
    }
    // Type 0 stands for "edit", the one type that gets past the test above.
    attribute.SetType(0);
    return true;
}

bool CEddFile::ReadTriggerConditions(CRecorderTemplates& templates)
{
    return ForEachChild("triggerCondition", [&] {
        auto condition = std::make_unique<CTriggerCondition>();
        if (!ReadTriggerCondition(*condition))
        {
            return false;
        }
        templates.TriggerConditions().push_back(std::move(condition));
        return true;
    });
}

// Reads everything into locals first and touches the condition only once all mandatory parts were
// found. A refused default value can still leave the condition partly set, so a caller has to
// discard it on false, as ReadTriggerConditions does.
bool CEddFile::ReadTriggerCondition(CTriggerCondition& condition)
{
    CStdStr uniqueID;
    CParameterReference variable;
    CParameterReference mode;
    CParameterReference targets[3];
    CStdStr texts[3];
    CStdStr encodings[3];
    // The index k ties these names to targets, texts, encodings and, further down, values: 0 is
    // high, 1 is low and 2 is mask. A change of order here has to be made in values too.
    const char* names[3] = {"triggerConditionHigh", "triggerConditionLow", "triggerConditionMask"};
    bool good = m_handle.GetAttributeText("uniqueID", &uniqueID) &&
                ReadParameterReference("triggerConditionParam", variable) &&
                ReadParameterReference("triggerConditionMode", mode);
    for (size_t k = 0; good && k < 3; ++k)
    {
        // Each element is used twice: first for its parameter reference, then entered for its
        // defaultValue. If entering fails the cursor has not moved, which is why the step back to
        // the parent sits inside the test of good.
        good = ReadParameterReference(names[k], targets[k]) && m_handle.GoToChildElement(names[k], 0);
        if (good)
        {
            good = ReadValueText("defaultValue", &texts[k], &encodings[k]);
            m_handle.GoToParentElement();
        }
    }
    if (!good)
    {
        LogLine("triggerCondition", "no uniqueID, or a parameter or default value missing");
        return false;
    }
    condition.SetUniqueID(uniqueID);
    condition.GetVariableTarget().CopyFrom(variable);
    condition.GetModeTarget().CopyFrom(mode);
    std::unique_ptr<CTriggerConditionValue>* values[3] = {&condition.High(), &condition.Low(), &condition.Mask()};
    for (size_t k = 0; k < 3; ++k)
    {
        // SetDefault is called through this pointer, so the value object has to exist by then; one
        // that the condition already holds is kept.
        if (!*values[k])
        {
            *values[k] = std::make_unique<CTriggerConditionValue>();
            (*values[k])->EnsureValue();
        }
        // A result of 0 means that the text was refused. The reference, text and encoding of the
        // same index go in together.
        if ((*values[k])->SetDefault(targets[k], texts[k], encodings[k]) == 0)
        {
            LogLine(names[k], "default value \"" + texts[k] + "\" refused");
            return false;
        }
    }
    return true;
}

// The buffer is optional: without the element the recorder is left alone and the result is still
// true. When it is present, the references go into a local buffer that is copied to the recorder
// only if all of them were read.
bool CEddFile::ReadRecorderBuffer(CDataRecorder& recorder)
{
    if (!m_handle.GoToChildElement("buffer", 0))
    {
        return true;
    }
    CRecorderBuffer buffer;
    // The order of the names has to match the indexes that Reference takes: k is 0 for paramBuffer
    // and 5 for paramStartOffset.
    const bool good = ReadReferenceChildren("buffer",
                                            {"paramBuffer", "paramSamplingPeriod", "paramPrecedingSamplesRatio",
                                             "paramMaxNbOfSamples", "paramNbOfRecordedSamples", "paramStartOffset"},
                                            [&](size_t k) -> CParameterReference& { return buffer.Reference(k); });
    // The cursor goes back before the result is looked at, so it is on the dataRecorder again
    // after a failure too.
    m_handle.GoToParentElement();
    if (good)
    {
        buffer.SetDescribed(1);
        recorder.GetBuffer().CopyFrom(buffer);
    }
    return good;
}

// Same pattern as ReadRecorderBuffer: an absent element is accepted, and a partly read one never
// reaches the recorder. Here the indexes run from 0 for paramSamplingPeriod to 7 for
// paramRecorderStatusWord.
bool CEddFile::ReadRecorderParameters(CDataRecorder& recorder)
{
    if (!m_handle.GoToChildElement("parameters", 0))
    {
        return true;
    }
    CRecorderParameters parameters;
    const bool good = ReadReferenceChildren(
        "parameters",
        {"paramSamplingPeriod", "paramPrecedingSamples", "paramMaxNbOfSamples", "paramNbOfRecordedSamples",
         "paramBufferTimestamp", "paramRecorderSnapshot", "paramRecorderControlWord", "paramRecorderStatusWord"},
        [&](size_t k) -> CParameterReference& { return parameters.Reference(k); });
    m_handle.GoToParentElement();
    if (good)
    {
        parameters.SetDescribed(1);
        recorder.GetRecorderParameters().CopyFrom(parameters);
    }
    return good;
}

// Keeps the channels that can be read and reports the others in the log. The result of
// ForEachChild is not used, so a refused channel does not make the recorder fail.
bool CEddFile::ReadRecorderChannels(CDataRecorder& recorder)
{
    if (!m_handle.GoToChildElement("channels", 0))
    {
        return true;
    }
    int32_t number = 0;
    ForEachChild("channel", [&] {
        CRecorderChannel channel;
        CStdStr uniqueID;
        CLabels labels;
        CParameterReference variable;
        // A channel is kept only with its uniqueID, labels, variable reference and parameter
        // selections, whatever its channel buffers gave.
        bool good = m_handle.GetAttributeText("uniqueID", &uniqueID) && ReadLabels(labels) &&
                    ReadParameterReference("", variable);
        ReadChannelBuffers(channel);
        // This is a reference into the channel, so ReadIDRefs fills the channel's own list and no
        // copy back is needed.
        std::vector<CStdStr>& selections = channel.ParameterSelectionIds();
        good = good && m_handle.HasChildElement("parameterSelectionIDRef", 0) &&
               ReadIDRefs("parameterSelectionIDRef", selections);
        // An empty selection id refuses the channel just as a missing one does.
        for (const CStdStr& selection : selections)
        {
            good = good && !selection.empty();
        }
        // The number is taken before the channel is judged, so a refused channel uses up its
        // number: after a refused channel 1, the next one read is 2. The numbers follow the
        // position in the description, not the index in Channels().
        const int32_t channelNumber = number++;
        if (!good)
        {
            LogLine("channel", "no uniqueID, labels, variable reference or parameterSelectionIDRef");
            return false;
        }
        channel.Set(channelNumber, uniqueID, labels, variable);
        auto copy = std::make_unique<CRecorderChannel>();
        copy->CopyFrom(channel);
        recorder.Channels().push_back(std::move(copy));
        return true;
    });
    m_handle.GoToParentElement();
    return true;
}

// Gives the channel its buffer and, from the channelSubBuffers below it, its sub-buffers.
// ReadRecorderChannels ignores the result, so a false here does not cost the recorder the channel.
bool CEddFile::ReadChannelBuffers(CRecorderChannel& channel)
{
    if (!m_handle.HasChildElement("channelBuffer", 0))
    {
        return false;
    }
    return ForEachChild("channelBuffer", [&] {
        CParameterReference reference;
        ReadParameterReference("paramBuffer", reference);
        auto buffer = std::make_unique<CRecorderChannelBuffer>();
        buffer->GetReference().CopyFrom(reference);
        buffer->SetDescribed(1);
        buffer->SetRecorderParameters(channel.GetRecorderParameters());
        // The buffer is handed to the channel before the sub-buffers are checked, so a
        // channelBuffer without channelSubBuffers still leaves its buffer in the channel. The
        // pointer is moved from and must not be used below.
        channel.SetChannelBuffer(std::move(buffer));
        if (!m_handle.HasChildElement("channelSubBuffers", 0))
        {
            LogLine("channelBuffer", "no channelSubBuffers");
            return false;
        }
        return ForEachChild("channelSubBuffers", [&] { return ReadChannelSubBuffers(channel); });
    });
}

// Turns each paramIDRef into one sub-buffer of the channel. The ids are collected first, so one
// that cannot be read adds no sub-buffer from this element. Several channelSubBuffers elements
// append to the same list, in reading order.
bool CEddFile::ReadChannelSubBuffers(CRecorderChannel& channel)
{
    std::vector<CStdStr> parameters;
    if (!m_handle.HasChildElement("paramIDRef", 0) || !ReadIDRefs("paramIDRef", parameters))
    {
        LogLine("channelSubBuffers", "no paramIDRef with uniqueIDRef");
        return false;
    }
    for (const CStdStr& parameter : parameters)
    {
        auto subBuffer = std::make_unique<CRecorderChannelSubBuffer>();
        subBuffer->GetReference().SetIds(parameter, "");
        subBuffer->SetDescribed(1);
        channel.SubBuffers().push_back(std::move(subBuffer));
    }
    return true;
}

// A recorder without a recorderConfigurationList is accepted. Unlike the channels, a failure
// reported by ForEachChild is passed on to the caller.
bool CEddFile::ReadRecorderConfigurations(CDataRecorder& recorder)
{
    if (!m_handle.GoToChildElement("recorderConfigurationList", 0))
    {
        return true;
    }
    const bool good = ForEachChild("recorderConfiguration", [&] {
        CRecorderConfiguration configuration;
        CStdStr mode;
        // The acquisition mode is fetched here but set further down, after
        // ReadRecorderConfiguration, because that method resets the configuration before filling
        // it. An absent acquisitionMode refuses the configuration, whereas an unknown text is
        // accepted and stored as 1.
        if (!ReadRecorderConfiguration(configuration) || !m_handle.GetChildElementText("acquisitionMode", 0, &mode))
        {
            LogLine("recorderConfiguration", "no uniqueID or acquisitionMode, or a value is malformed");
            return false;
        }
        // Only "singleTrigger", exactly, is a single trigger.
        configuration.SetAcquisitionMode(mode == "singleTrigger" ? 0 : 1);
        recorder.Configurations().emplace_back(configuration.Clone());
        return true;
    });
    m_handle.GoToParentElement();
    return good;
}

// Leaves the reading to ReadConfiguration, which fills the configuration held inside this one. The
// reset comes first so that nothing from an earlier use remains.
bool CEddFile::ReadRecorderConfiguration(CRecorderConfiguration& configuration)
{
    configuration.Reset();
    return ReadConfiguration(*configuration.GetConfiguration());
}
