// CCommandRoot: the base of every command that travels through the layers. It carries name,
// layer and id, the typed input and return parameters, the layer parameter stack, the journal
// time and the outcome; while it executes it holds the gateway (and journal) that carry it out.
#pragma once

#include "core/command/CommandJournal.h"
#include "core/command/JournalTime.h"
#include "core/command/LayerParameterStack.h"
#include "core/command/ParameterInfo.h"
#include "core/error/ErrorInfo.h"
#include "core/text/StdStr.h"
#include "core/xml/XXMLFile.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

class CGateway;
class CLayerManagerBase;

// Layer numbers of commands, managers, gateways and layer parameter sets.
namespace Layer
{
constexpr int None = 0;
constexpr int Interface = 1;
constexpr int Protocol = 2;
constexpr int Device = 3;
constexpr int Application = 4;
}

// Command status.
namespace CommandStatus
{
constexpr int Idle = 0;
constexpr int Successful = 1;
constexpr int Failed = 2;
}

// One command of a catalogue: id, name and its parameters in index order. The parameter lists
// are written in place; they live as long as the table that holds the row (a namespace-scope
// constant).
struct SCommandDefinition
{
    uint32_t commandId;
    const char* name;
    std::initializer_list<SParameterDefinition> parameters;
    std::initializer_list<SParameterDefinition> returnParameters;
};

class CCommandRoot
{
public:
    // No time-out of its own: the protocol stack puts its default in for the execution.
    static constexpr uint32_t kNoTimeout = 0xFFFFFFFF;

    CCommandRoot();
    CCommandRoot(const CCommandRoot&) = delete;
    CCommandRoot& operator=(const CCommandRoot&) = delete;
    virtual ~CCommandRoot();

    // Hands the command to the attached gateway (0 without one) and records the outcome: a
    // command that nobody handled fails with 0x10000010. The lower-layer object and handle are
    // what the gateway needs to reach the layer below; the transaction handle goes unchanged to
    // the gateway and the journal (0 when there is none). Answers the gateway's answer.
    virtual int Execute(CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle, uintptr_t transactionHandle);

    // Empties the command (name, layer, id, status, time-out, outcome, parameters, journal
    // time, gateway and journal); the layer parameter stack and the trace flag stay.
    void Reset();
    // Copies everything but the trace flag and the keep-lock result.
    void Assign(const CCommandRoot& source);
    // A plain CCommandRoot assigned from the command.
    static std::unique_ptr<CCommandRoot> CreatePlainCopy(const CCommandRoot& command);

    // Definition, as the catalogues use it. Adding a parameter with an index that the list
    // holds already redefines that parameter in place.
    void SetCommand(const CStdStr& name, int layer, uint32_t commandId);
    void SetLayer(int layer) { m_layer = layer; }
    void AddParameter(int index, const CStdStr& name, int type);
    void AddParameterEx(int index, const CStdStr& name, int type, int visible, int editable);
    void AddBufferParameter(int index, const CStdStr& name, uint32_t size);
    void AddReturnParameter(int index, const CStdStr& name, int type);
    void AddHiddenReturnParameter(int index, const CStdStr& name, int type);
    void AddBufferReturnParameter(int index, const CStdStr& name, uint32_t size);
    // The same from catalogue tables.
    void DefineParameter(const SParameterDefinition& definition);
    void DefineReturnParameter(const SParameterDefinition& definition);
    void DefineParameters(std::span<const SParameterDefinition> parameters,
                          std::span<const SParameterDefinition> returnParameters);
    // Name, the given layer, id and parameters of the definition.
    void DefineCommand(const SCommandDefinition& definition, int layer);

    // Values by parameter index (not by position); false when no parameter has that index.
    bool SetParameterData(int index, const void* data, uint32_t size)
    {
        CParameter* parameter = m_parameterInfo.FindParameter(index);
        return parameter != nullptr && parameter->SetValue(data, size);
    }
    bool SetReturnParameterData(int index, const void* data, uint32_t size)
    {
        CReturnParameter* parameter = m_parameterInfo.FindReturnParameter(index);
        return parameter != nullptr && parameter->SetValue(data, size);
    }
    // Exchanges the variable-length value of the return parameter with the bytes (see
    // CParameterBase::SwapValue); false when no return parameter has that index or its type has a
    // fixed size.
    bool SwapReturnParameterValue(int index, std::vector<uint8_t>& bytes)
    {
        CReturnParameter* parameter = m_parameterInfo.FindReturnParameter(index);
        return parameter != nullptr && parameter->SwapValue(bytes);
    }
    bool GetParameterData(int index, void* buffer, uint32_t size) const
    {
        const CParameter* parameter = m_parameterInfo.FindParameter(index);
        return parameter != nullptr && parameter->GetValue(buffer, size);
    }
    bool GetReturnParameterData(int index, void* buffer, uint32_t size) const
    {
        const CReturnParameter* parameter = m_parameterInfo.FindReturnParameter(index);
        return parameter != nullptr && parameter->GetValue(buffer, size);
    }
    // The stored value bytes of the input parameter (none for no parameter of that index), valid
    // until the value changes: a read of an input without a copy.
    std::span<const uint8_t> GetParameterBytes(int index) const
    {
        const CParameter* parameter = m_parameterInfo.FindParameter(index);
        return parameter != nullptr && parameter->GetValueData() != nullptr
                   ? std::span<const uint8_t>(parameter->GetValueData(), parameter->GetValueLength())
                   : std::span<const uint8_t>();
    }
    uint32_t GetParameterLength(int index) const
    {
        const CParameter* parameter = m_parameterInfo.FindParameter(index);
        return parameter != nullptr ? parameter->GetValueLength() : 0;
    }
    uint32_t GetReturnParameterLength(int index) const
    {
        const CReturnParameter* parameter = m_parameterInfo.FindReturnParameter(index);
        return parameter != nullptr ? parameter->GetValueLength() : 0;
    }
    int GetParameterCount() const;
    int GetReturnParameterCount() const;

    // Copies the sets and the lock owner id of the given stack into the command's own.
    bool SetLayerParameterStack(const CLayerParameterStack& stack);
    // The value of the first set of that layer, exact size; on failure 0x1000000C "Bad
    // parameter" without producer in the error info when one is given.
    bool GetLayerParameter(int layer, const CStdStr& name, void* buffer, uint32_t size, CErrorInfo* errorInfo) const;
    // The same through a lookup that keeps the entry's place (CSettingLookup), without an error.
    bool GetLayerParameter(int layer, const CSettingLookup& setting, void* buffer, uint32_t size) const
    {
        return m_layerParameterStack.GetParameter(layer, setting, buffer, size);
    }
    CLayerParameterStack* GetLayerParameterStack() { return &m_layerParameterStack; }
    const CLayerParameterStack* GetLayerParameterStack() const { return &m_layerParameterStack; }

    // Status Successful or Failed; a copy of the error info (when given) becomes the result,
    // its producer learning this command's name when it has none.
    void SetResult(int ok, const CErrorInfo* errorInfo);
    // Status Idle and no result error info.
    void ResetStatus();
    // Copies the result error info into the given one (clears it when there is none); false
    // without one.
    bool GetErrorInfo(CErrorInfo* errorInfo) const;
    // The code of the result error info; false without an out value or without a result.
    bool GetErrorCode(uint32_t* code) const;

    CStdStr GetLayerName() const;
    static CStdStr GetLayerName(int layer);
    CStdStr GetCommandIdText() const;
    CStdStr GetErrorCodeText() const;
    // The one-line trace: "Cmd;IN;<status>;<caller>;<name>;<input name;value pairs>" and, for
    // the OUT line, the return pairs after them.
    void GetTraceText(CStdStr& text, const CStdStr& callerText, int isOut) const;
    // Appends a "Command" element describing the command; null for a null file or parent, or
    // when the parameter information cannot be written.
    CXXMLFile::CElement* WriteCommandInfo(CXXMLFile* file, CXXMLFile::CElement* parent, int onlyVisible) const;
    // With check set, asks the attached gateway first whether it handles the command (without
    // the layer below) and writes nothing when it does not.
    CXXMLFile::CElement* WriteCommandInfoIfSupported(CXXMLFile* file, CXXMLFile::CElement* parent, int check);

    const CStdStr& GetName() const { return m_name; }
    int GetLayer() const { return m_layer; }
    uint32_t GetCommandId() const { return m_commandId; }
    uint32_t GetTimeout() const { return m_timeout; }
    void SetTimeout(uint32_t timeout) { m_timeout = timeout; }
    int GetStatus() const { return m_status; }
    // After Execute: whether the command's lock owner still holds the gateway's lock.
    int GetKeepLock() const { return m_keepLock; }
    int GetJournalingFlag() const { return m_journaling; }
    void SetJournalingFlag(int journaling) { m_journaling = journaling; }
    // Lets only the outermost gateway write the IN and OUT trace lines: the writer of the IN
    // line clears it, the writer of the OUT line sets it again.
    int GetTraceFlag() const { return m_traceFlag; }
    void SetTraceFlag(int traceFlag) { m_traceFlag = traceFlag; }

    // Attached by the executing object right before Execute and detached right after.
    CGateway* GetGateway() const { return m_gateway; }
    void SetGateway(CGateway* gateway) { m_gateway = gateway; }
    CCommandJournal* GetJournal() const { return m_journal; }
    void SetJournal(CCommandJournal* journal) { m_journal = journal; }

    CJournalTime* GetJournalTime() { return &m_journalTime; }
    const CJournalTime* GetJournalTime() const { return &m_journalTime; }
    CParameterInfo* GetParameterInfo() { return &m_parameterInfo; }
    const CParameterInfo* GetParameterInfo() const { return &m_parameterInfo; }
    const CErrorInfo* GetResultErrorInfo() const { return m_hasResultErrorInfo ? m_resultErrorInfo.get() : nullptr; }

private:
    void RecordInJournal(uintptr_t transactionHandle);
    void AppendParameterPairs(CStdStr& text, bool returnParameters) const;

    CCommandJournal* m_journal = nullptr;
    CParameterInfo m_parameterInfo;
    CLayerParameterStack m_layerParameterStack;
    CGateway* m_gateway = nullptr;
    CJournalTime m_journalTime;
    CStdStr m_name;
    int m_layer = Layer::None;
    uint32_t m_commandId = 0;
    uint32_t m_timeout = kNoTimeout;
    int m_status = CommandStatus::Idle;
    // The result error info, kept across runs of the command: a reset only marks it absent.
    std::unique_ptr<CErrorInfo> m_resultErrorInfo;
    bool m_hasResultErrorInfo = false;
    int m_keepLock = 0;
    int m_journaling = 1;
    int m_traceFlag = 1;
};
