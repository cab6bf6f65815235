// CDataRecorder: the description of a device's data recorder: its templates, its buffer or
// recorder-parameters description, its channels, trigger groups and recorder configurations.
// Bind links the channels and triggers inside the recorder; every copy binds itself again.
#pragma once

#include <memory>
#include <vector>

class CRecorderBuffer;
class CRecorderChannel;
class CRecorderChannelReference;
class CRecorderConfiguration;
class CRecorderParameters;
class CRecorderTemplates;
class CTriggerBase;
class CTriggerCondition;
class CTriggerConfiguration;
class CTriggerGroup;

class CDataRecorder
{
public:
    CDataRecorder();
    virtual ~CDataRecorder();
    CDataRecorder(const CDataRecorder&) = delete;
    CDataRecorder& operator=(const CDataRecorder&) = delete;

    // Empties everything; the selected configuration is left without its configuration.
    void Clear();
    // A deep copy, bound to itself: no link of the copy leads into the source.
    CDataRecorder& CopyFrom(const CDataRecorder& other);
    // Links every channel to this recorder and to its buffer (buffer mode) or recorder
    // parameters (parameters mode), then binds every trigger; 1 when every step succeeded.
    int Bind();
    int BindTrigger(CTriggerBase& trigger);
    int BindTriggerConfiguration(CTriggerConfiguration& configuration);
    int BindTriggerCondition(CTriggerCondition& condition);
    // Binds the reference to the first channel with its uniqueID; 0 when none (the reference
    // keeps its binding).
    int FindChannel(CRecorderChannelReference* reference);

    CRecorderTemplates& GetTemplates() const { return *m_templates; }
    CRecorderBuffer& GetBuffer() const { return *m_buffer; }
    CRecorderParameters& GetRecorderParameters() const { return *m_recorderParameters; }
    CRecorderConfiguration& GetSelectedConfiguration() const { return *m_selectedConfiguration; }
    std::vector<std::unique_ptr<CRecorderChannel>>& Channels() { return m_channels; }
    const std::vector<std::unique_ptr<CRecorderChannel>>& Channels() const { return m_channels; }
    std::vector<std::unique_ptr<CTriggerGroup>>& TriggerGroups() { return m_triggerGroups; }
    const std::vector<std::unique_ptr<CTriggerGroup>>& TriggerGroups() const { return m_triggerGroups; }
    std::vector<std::unique_ptr<CRecorderConfiguration>>& Configurations() { return m_configurations; }
    const std::vector<std::unique_ptr<CRecorderConfiguration>>& Configurations() const { return m_configurations; }

private:
    std::unique_ptr<CRecorderTemplates> m_templates;
    std::unique_ptr<CRecorderBuffer> m_buffer;
    std::unique_ptr<CRecorderParameters> m_recorderParameters;
    std::vector<std::unique_ptr<CRecorderChannel>> m_channels;
    std::vector<std::unique_ptr<CTriggerGroup>> m_triggerGroups;
    std::vector<std::unique_ptr<CRecorderConfiguration>> m_configurations;
    std::unique_ptr<CRecorderConfiguration> m_selectedConfiguration;
};
