/*
 * Carries a command from its definition, through execution by an attached gateway, to its report
 * as trace text, journal record or XML. The status ties these steps together: Execute sets it to
 * Idle, a handler leaves its outcome through SetResult, and a status that is still Idle afterwards
 * means that nobody handled the command. The error info object is reused between runs, so
 * m_hasResultErrorInfo, not the pointer, tells whether a result exists. Parameters are found by
 * their index, so they must be defined before values can be written. Execute needs a gateway,
 * while the journal is optional.
 */
#include "core/command/CommandRoot.h"

#include "core/error/ErrorCodes.h"
#include "core/gateway/Gateway.h"

namespace
{
// Indexed directly by the Layer constants 0 to 4, so the order must match them; GetLayerName
// checks the range first.
const char* const kLayerNames[] = {"No Layer", "Interface Layer", "Protocol Layer", "Device Layer",
                                   "Application Layer"};

const char* TraceStatusText(int status)
{
    switch (status)
    {
    case CommandStatus::Idle:
        return "Idle";
    case CommandStatus::Successful:
        return "OK";
    case CommandStatus::Failed:
        return "Err";
    default:
        return "";
    }
}

const char* InfoStatusText(int status)
{
    switch (status)
    {
    case CommandStatus::Idle:
        return "Idle";
    case CommandStatus::Successful:
        return "Successful";
    case CommandStatus::Failed:
        return "Failed";
    default:
        return "";
    }
}

// Writes the initial value of a parameter that has just been defined. The value setters look the
// parameter up by definition.index, which is why both Define methods add it to the list before
// they call this.
void SetDefault(CCommandRoot& command, const SParameterDefinition& definition, bool returnParameter)
{
    if (definition.defaultSize == 0)
    {
        return;
    }
    uint8_t bytes[sizeof(definition.defaultValue)] = {};
    // Capped at the width of defaultValue, so that neither the array access nor the shift below
    // can run past it.
    const uint32_t size = definition.defaultSize < sizeof(bytes) ? definition.defaultSize : sizeof(bytes);
    // Lowest byte first, whatever the byte order of the host: size 2 and value 10 give the bytes
    // 0A 00.
    for (uint32_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(definition.defaultValue >> (8 * i));
    }
    if (returnParameter)
    {
        command.SetReturnParameterData(definition.index, bytes, size);
    }
    else
    {
        command.SetParameterData(definition.index, bytes, size);
    }
}
}

CCommandRoot::CCommandRoot() = default;

CCommandRoot::~CCommandRoot() = default;

// Releases the error info object, unlike ResetStatus, which keeps it for the next run, and
// switches journaling back on. The gateway and the journal are only detached, not deleted, because
// the command holds plain pointers to them.
void CCommandRoot::Reset()
{
    m_journaling = 1;
    m_journal = nullptr;
    m_gateway = nullptr;
    m_name.clear();
    m_layer = Layer::None;
    m_commandId = 0;
    m_status = CommandStatus::Idle;
    m_timeout = kNoTimeout;
    m_keepLock = 0;
    m_resultErrorInfo.reset();
    m_hasResultErrorInfo = false;
    m_parameterInfo.DeleteParameters();
    m_parameterInfo.DeleteReturnParameters();
    m_journalTime.Clear();
}

void CCommandRoot::Assign(const CCommandRoot& source)
{
    // Without this check a self-assignment would lose the contents, because Reset empties the
    // source before it is read.
    if (&source == this)
    {
        return;
    }
    Reset();
    m_name = source.m_name;
    m_commandId = source.m_commandId;
    m_layer = source.m_layer;
    m_timeout = source.m_timeout;
    m_status = source.m_status;
    // The flag is tested rather than the pointer, since the source may still hold an object from
    // an earlier run. The target gets an error info object of its own, so a later SetResult on one
    // command leaves the other's result alone.
    if (source.m_hasResultErrorInfo)
    {
        m_resultErrorInfo = CErrorInfo::CreateCopy(*source.m_resultErrorInfo);
        m_hasResultErrorInfo = true;
    }
    m_journal = source.m_journal;
    m_gateway = source.m_gateway;
    m_journaling = source.m_journaling;
    m_journalTime.Assign(source.m_journalTime);
    m_parameterInfo = source.m_parameterInfo;
    m_layerParameterStack.AssignStack(source.m_layerParameterStack);
}

std::unique_ptr<CCommandRoot> CCommandRoot::CreatePlainCopy(const CCommandRoot& command)
{
    auto copy = std::make_unique<CCommandRoot>();
    copy->Assign(command);
    return copy;
}

void CCommandRoot::SetCommand(const CStdStr& name, int layer, uint32_t commandId)
{
    m_name = name;
    m_layer = layer;
    m_commandId = commandId;
}

void CCommandRoot::AddParameter(int index, const CStdStr& name, int type)
{
    m_parameterInfo.AddParameterEx(index, name, type, 1, 1, 1);
}

void CCommandRoot::AddParameterEx(int index, const CStdStr& name, int type, int visible, int editable)
{
    m_parameterInfo.AddParameterEx(index, name, type, 1, visible, editable);
}

void CCommandRoot::AddBufferParameter(int index, const CStdStr& name, uint32_t size)
{
    m_parameterInfo.AddParameterEx(index, name, ParameterType::Void, size, 1, 1);
}

void CCommandRoot::AddReturnParameter(int index, const CStdStr& name, int type)
{
    m_parameterInfo.AddReturnParameterEx(index, name, type, 1, 1);
}

void CCommandRoot::AddHiddenReturnParameter(int index, const CStdStr& name, int type)
{
    m_parameterInfo.AddReturnParameterEx(index, name, type, 1, 0);
}

void CCommandRoot::AddBufferReturnParameter(int index, const CStdStr& name, uint32_t size)
{
    m_parameterInfo.AddReturnParameterEx(index, name, ParameterType::Void, size, 1);
}

void CCommandRoot::DefineParameter(const SParameterDefinition& definition)
{
    m_parameterInfo.DefineParameter(definition);
    SetDefault(*this, definition, false);
}

void CCommandRoot::DefineReturnParameter(const SParameterDefinition& definition)
{
    m_parameterInfo.DefineReturnParameter(definition);
    SetDefault(*this, definition, true);
}

void CCommandRoot::DefineParameters(std::span<const SParameterDefinition> parameters,
                                    std::span<const SParameterDefinition> returnParameters)
{
    m_parameterInfo.ReserveMore(parameters.size(), returnParameters.size());
    for (const auto& definition : parameters)
    {
        DefineParameter(definition);
    }
    for (const auto& definition : returnParameters)
    {
        DefineReturnParameter(definition);
    }
}

// Adds to the parameters that the command already holds; nothing is cleared here, so
// InitCommandFromCatalogue calls Reset first.
void CCommandRoot::DefineCommand(const SCommandDefinition& definition, int layer)
{
    // Straight from the row's text, without a string in between.
    m_name = definition.name;
    m_layer = layer;
    m_commandId = definition.commandId;
    DefineParameters(definition.parameters, definition.returnParameters);
}

int CCommandRoot::GetParameterCount() const
{
    return static_cast<int>(m_parameterInfo.GetParameterCount());
}

int CCommandRoot::GetReturnParameterCount() const
{
    return static_cast<int>(m_parameterInfo.GetReturnParameterCount());
}

bool CCommandRoot::SetLayerParameterStack(const CLayerParameterStack& stack)
{
    m_layerParameterStack.AssignStack(stack);
    return true;
}

bool CCommandRoot::GetLayerParameter(int layer, const CStdStr& name, void* buffer, uint32_t size,
                                     CErrorInfo* errorInfo) const
{
    if (m_layerParameterStack.GetParameter(layer, name, buffer, size))
    {
        return true;
    }
    if (errorInfo != nullptr)
    {
        errorInfo->SetError(ErrorCode::kBadParameter);
    }
    return false;
}

int CCommandRoot::Execute(CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    CGateway* gateway = m_gateway;
    // Without a gateway nothing is touched: status, result and journal stay as they were before
    // the call.
    if (gateway == nullptr)
    {
        return 0;
    }
    if (m_journal != nullptr)
    {
        m_journal->BeginCommand(&m_journalTime);
    }
    // Clears the outcome of an earlier run, so that Idle after the gateway call can only mean that
    // this run set no result.
    ResetStatus();
    const int answer = gateway->ProcessCommand(this, lowerLayer, lowerLayerHandle, transactionHandle);
    if (m_journal != nullptr)
    {
        m_journal->EndCommand(&m_journalTime);
    }
    // The failure goes into status and error info only; the gateway's answer is still returned
    // unchanged.
    if (m_status == CommandStatus::Idle)
    {
        CErrorInfo errorInfo;
        errorInfo.SetError(ErrorCode::kFunctionNotSupported);
        SetResult(0, &errorInfo);
    }
    // Comes after the Idle check, so that the journal sees the final status, including a failure
    // added just above.
    RecordInJournal(transactionHandle);
    m_keepLock = gateway->CheckLock(this) ? 1 : 0;
    return answer;
}

void CCommandRoot::RecordInJournal(uintptr_t transactionHandle)
{
    // A record needs all three: a transaction, the journaling flag and a journal. BeginCommand and
    // EndCommand in Execute depend on the journal alone, so they are also called for a run without
    // a transaction.
    if (transactionHandle == 0 || m_journaling == 0 || m_journal == nullptr)
    {
        return;
    }
    switch (m_layer)
    {
    case Layer::Application:
        m_journal->RecordApplicationLayerCommand(transactionHandle, this);
        break;
    case Layer::Device:
        m_journal->RecordDeviceLayerCommand(transactionHandle, this);
        break;
    case Layer::Protocol:
        m_journal->RecordProtocolLayerCommand(transactionHandle, this);
        break;
    case Layer::Interface:
        m_journal->RecordInterfaceLayerCommand(transactionHandle, this);
        break;
    // Layer::None and unknown layer numbers leave no record.
    default:
        break;
    }
}

void CCommandRoot::SetResult(int ok, const CErrorInfo* errorInfo)
{
    m_status = ok != 0 ? CommandStatus::Successful : CommandStatus::Failed;
    m_hasResultErrorInfo = errorInfo != nullptr;
    if (errorInfo == nullptr)
    {
        return;
    }
    // A command that runs again keeps its result object.
    if (m_resultErrorInfo)
    {
        m_resultErrorInfo->Assign(*errorInfo);
    }
    else
    {
        m_resultErrorInfo = CErrorInfo::CreateCopy(*errorInfo);
    }
    // A name that is already present is kept, so an error passed up through several commands keeps
    // the first command name it was given.
    CErrorProducer* producer = m_resultErrorInfo->GetProducer();
    if (producer != nullptr && producer->GetCommandName().empty())
    {
        producer->SetCommandName(m_name);
    }
}

void CCommandRoot::ResetStatus()
{
    m_status = CommandStatus::Idle;
    m_hasResultErrorInfo = false;
}

bool CCommandRoot::GetErrorInfo(CErrorInfo* errorInfo) const
{
    if (errorInfo == nullptr)
    {
        return false;
    }
    if (m_hasResultErrorInfo)
    {
        errorInfo->Assign(*m_resultErrorInfo);
    }
    else
    {
        // Having no result still counts as success: the caller's object is overwritten with a
        // default error info, so that no old error remains in it.
        errorInfo->Assign(CErrorInfo());
    }
    return true;
}

// Leaves the out value untouched on failure; GetErrorCodeText relies on this and shows its start
// value 0 when there is no result.
bool CCommandRoot::GetErrorCode(uint32_t* code) const
{
    if (code == nullptr || !m_hasResultErrorInfo)
    {
        return false;
    }
    *code = m_resultErrorInfo->GetErrorCode();
    return true;
}

CStdStr CCommandRoot::GetLayerName() const
{
    return GetLayerName(m_layer);
}

CStdStr CCommandRoot::GetLayerName(int layer)
{
    if (layer < Layer::None || layer > Layer::Application)
    {
        return CStdStr();
    }
    return kLayerNames[layer];
}

CStdStr CCommandRoot::GetCommandIdText() const
{
    CStdStr text;
    text.Format("%u", m_commandId);
    return text;
}

CStdStr CCommandRoot::GetErrorCodeText() const
{
    uint32_t code = 0;
    GetErrorCode(&code);
    CStdStr text;
    text.Format("%u", code);
    return text;
}

// For each index from 0 to the list's count - 1 the name and value text of the parameter with
// that index, or two empty fields when no parameter has it.
void CCommandRoot::AppendParameterPairs(CStdStr& text, bool returnParameters) const
{
    const size_t count = returnParameters ? m_parameterInfo.GetReturnParameterCount()
                                          : m_parameterInfo.GetParameterCount();
    for (size_t i = 0; i < count; ++i)
    {
        const int index = static_cast<int>(i);
        // The cast gives both arms of the conditional the common base type, which is all that the
        // text needs.
        const CParameterBase* parameter = returnParameters
                                              ? static_cast<const CParameterBase*>(m_parameterInfo.FindReturnParameter(index))
                                              : m_parameterInfo.FindParameter(index);
        // Two separators are written per index whether or not a parameter is found, so that the
        // fields after a gap keep their positions.
        text += ';';
        if (parameter != nullptr)
        {
            text += parameter->GetName();
            text += ';';
            text += parameter->GetShownValueText();
        }
        else
        {
            text += ';';
        }
    }
}

// Replaces the previous content of text. A "Store" command without parameters, traced for the
// caller "App", gives "Cmd;IN;Idle;App;Store" before it runs and "Cmd;OUT;OK;App;Store" after a
// success.
void CCommandRoot::GetTraceText(CStdStr& text, const CStdStr& callerText, int isOut) const
{
    text = "Cmd;";
    text += isOut != 0 ? "OUT" : "IN";
    text += ';';
    text += TraceStatusText(m_status);
    text += ';';
    text += callerText;
    text += ';';
    text += m_name;
    AppendParameterPairs(text, false);
    if (isOut != 0)
    {
        AppendParameterPairs(text, true);
    }
    // A failed command's line ends with the code it failed with, so that the log tells why.
    uint32_t code = 0;
    // A command that nobody handled ends with ";errorCode;0x10000010". A failure that was set
    // without error info has no code, so nothing is appended.
    if (isOut != 0 && m_status == CommandStatus::Failed && GetErrorCode(&code))
    {
        CStdStr codeText;
        text += codeText.Format(";errorCode;0x%08X", static_cast<unsigned int>(code));
    }
}

CXXMLFile::CElement* CCommandRoot::WriteCommandInfo(CXXMLFile* file, CXXMLFile::CElement* parent,
                                                   int onlyVisible) const
{
    if (file == nullptr || parent == nullptr)
    {
        return nullptr;
    }
    CXXMLFile::CElement* element = CXXMLFile::CElement::AddChildElement(parent);
    if (element == nullptr)
    {
        return nullptr;
    }
    element->SetName("Command");
    element->SetAttribute("Name", m_name);
    element->SetAttribute("Layer", GetLayerName());
    element->SetAttribute("CommandId", GetCommandIdText());
    element->SetAttribute("Status", InfoStatusText(m_status));
    // Decimal here, while the trace line writes the code in hexadecimal: 0x10000010 appears as
    // 268435472, and a missing result as 0.
    element->SetAttribute("ErrorCode", GetErrorCodeText());
    CStdStr runTime;
    CJournalTime::FormatRunTime(runTime, m_journalTime.m_runTime);
    element->SetAttribute("JournalRunTime", runTime);
    CStdStr duration;
    CJournalTime::FormatDuration(duration, m_journalTime.m_duration);
    element->SetAttribute("CommandDuration", duration);
    if (!m_parameterInfo.WriteInfo(file, element, onlyVisible))
    {
        return nullptr;
    }
    return element;
}

CXXMLFile::CElement* CCommandRoot::WriteCommandInfoIfSupported(CXXMLFile* file, CXXMLFile::CElement* parent, int check)
{
    if (check != 0)
    {
        if (m_gateway == nullptr)
        {
            return nullptr;
        }
        // The gateway is asked without a lower-layer object, so it must not reach the layer
        // below; a command it handles leaves a status behind.
        ResetStatus();
        // Calls the gateway directly because Execute would turn an Idle outcome into Failed, and
        // an unhandled command would then look supported. It also keeps the probe out of the
        // journal calls that Execute makes.
        m_gateway->ProcessCommand(this, nullptr, 0, 0);
        const bool supported = m_status != CommandStatus::Idle;
        // The status must be read before this reset, which removes the outcome of the probe; the
        // element written below therefore shows "Idle" and error code 0.
        ResetStatus();
        if (!supported)
        {
            return nullptr;
        }
    }
    return WriteCommandInfo(file, parent, 0);
}
