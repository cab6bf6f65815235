// CRecorderChannel: one channel of a data recorder: what it records (its variable reference, a
// parameter whose value names the recorded object), where its data lie (channel buffer and
// sub-buffers), the parameter selections it offers and its links into its recorder.
// CRecorderChannelReference names a channel by uniqueID and is bound to it by the recorder;
// CRecorderChannelBuffer (and CRecorderChannelSubBuffer, the same shape) holds a channel's data.
#pragma once

#include "core/text/StdStr.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterReference.h"

#include <cstdint>
#include <memory>
#include <vector>

class CArchive;
class CDataRecorder;
class CParameterEntry;
class CParameterSelection;
class CRecorderBuffer;
class CRecorderChannel;
class CRecorderParameters;
class CTriggerAttribute;

class CRecorderChannelReference
{
public:
    CRecorderChannelReference() = default;
    virtual ~CRecorderChannelReference() = default;
    CRecorderChannelReference(const CRecorderChannelReference&) = delete;
    CRecorderChannelReference& operator=(const CRecorderChannelReference&) = delete;

    // The text only; the reference is left unbound.
    void CopyFrom(const CRecorderChannelReference& other);
    void Serialize(CArchive& archive);

    const CStdStr& GetUniqueIDRef() const { return m_uniqueIDRef; }
    void SetUniqueIDRef(const CStdStr& uniqueIDRef);
    // The channel of the same recorder it is bound to; valid while that recorder lives.
    CRecorderChannel* GetChannel() const { return m_channel; }
    void Bind(CRecorderChannel* channel) { m_channel = channel; }

private:
    CStdStr m_uniqueIDRef;
    CRecorderChannel* m_channel = nullptr;  // not owned
};

class CRecorderChannelBuffer
{
public:
    CRecorderChannelBuffer() = default;
    virtual ~CRecorderChannelBuffer() = default;
    CRecorderChannelBuffer(const CRecorderChannelBuffer&) = delete;
    CRecorderChannelBuffer& operator=(const CRecorderChannelBuffer&) = delete;

    // Reference and described flag; the recorder parameters link is not copied.
    void CopyFrom(const CRecorderChannelBuffer& other);

    CParameterReference& GetReference() { return m_reference; }
    const CParameterReference& GetReference() const { return m_reference; }
    CRecorderParameters* GetRecorderParameters() const { return m_recorderParameters; }
    void SetRecorderParameters(CRecorderParameters* parameters) { m_recorderParameters = parameters; }
    int IsDescribed() const { return m_described; }
    void SetDescribed(int described) { m_described = described != 0 ? 1 : 0; }

private:
    CParameterReference m_reference;
    CRecorderParameters* m_recorderParameters = nullptr;  // not owned
    int32_t m_described = 0;
};

using CRecorderChannelSubBuffer = CRecorderChannelBuffer;

class CRecorderChannel
{
public:
    CRecorderChannel();
    virtual ~CRecorderChannel();
    CRecorderChannel(const CRecorderChannel&) = delete;
    CRecorderChannel& operator=(const CRecorderChannel&) = delete;

    // Empties the fields and deletes the references, buffers and selections; links stay.
    void Clear();
    // A deep copy without links (owning recorder, recorder buffer or parameters, referring
    // attributes); the recorder that holds the copy binds it.
    CRecorderChannel& CopyFrom(const CRecorderChannel& other);
    // Number, uniqueID, labels and variable reference; the buffer reference becomes empty. 1.
    int Set(int32_t number, const CStdStr& uniqueID, const CLabels& labels, const CParameterReference& variable);
    // The bound entries of the parameter selections; a selection that lists user levels counts
    // only when userLevel is empty or one of them. 1.
    int CollectSelectedEntries(std::vector<CParameterEntry*>* entries, const CStdStr& userLevel) const;
    // The selected entry whose index and subindex the variable's value names (index in bits 16
    // to 31, subindex in bits 8 to 15 with a recorder parameters link, else in bits 0 to 7).
    int FindRecordedEntry(CParameterEntry** entry) const;

    int32_t GetChannelNumber() const { return m_channelNumber; }
    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    const CLabels& GetLabels() const { return m_labels; }
    CParameterReference* GetBufferReference() const { return m_bufferReference.get(); }
    CParameterReference* GetVariableReference() const { return m_variableReference.get(); }
    CRecorderChannelBuffer* GetChannelBuffer() const { return m_channelBuffer.get(); }
    void SetChannelBuffer(std::unique_ptr<CRecorderChannelBuffer> buffer) { m_channelBuffer = std::move(buffer); }
    std::vector<std::unique_ptr<CRecorderChannelSubBuffer>>& SubBuffers() { return m_subBuffers; }
    std::vector<CStdStr>& ParameterSelectionIds() { return m_parameterSelectionIds; }
    const std::vector<CStdStr>& ParameterSelectionIds() const { return m_parameterSelectionIds; }
    std::vector<std::unique_ptr<CParameterSelection>>& ParameterSelections() { return m_parameterSelections; }
    const std::vector<std::unique_ptr<CParameterSelection>>& ParameterSelections() const { return m_parameterSelections; }

    CDataRecorder* GetRecorder() const { return m_recorder; }
    void SetRecorder(CDataRecorder* recorder) { m_recorder = recorder; }
    CRecorderBuffer* GetRecorderBuffer() const { return m_recorderBuffer; }
    void SetRecorderBuffer(CRecorderBuffer* buffer) { m_recorderBuffer = buffer; }
    CRecorderParameters* GetRecorderParameters() const { return m_recorderParameters; }
    void SetRecorderParameters(CRecorderParameters* parameters) { m_recorderParameters = parameters; }
    std::vector<CTriggerAttribute*>& ReferringAttributes() { return m_referringAttributes; }
    const std::vector<CTriggerAttribute*>& ReferringAttributes() const { return m_referringAttributes; }

private:
    int32_t m_channelNumber = 0;
    CStdStr m_uniqueID;
    CLabels m_labels;
    std::unique_ptr<CParameterReference> m_bufferReference;
    CDataRecorder* m_recorder = nullptr;                // not owned
    CRecorderBuffer* m_recorderBuffer = nullptr;        // not owned
    CRecorderParameters* m_recorderParameters = nullptr;  // not owned
    std::unique_ptr<CRecorderChannelBuffer> m_channelBuffer;
    std::unique_ptr<CParameterReference> m_variableReference;
    std::vector<std::unique_ptr<CRecorderChannelSubBuffer>> m_subBuffers;
    std::vector<CStdStr> m_parameterSelectionIds;
    std::vector<std::unique_ptr<CParameterSelection>> m_parameterSelections;
    std::vector<CTriggerAttribute*> m_referringAttributes;  // not owned
};
