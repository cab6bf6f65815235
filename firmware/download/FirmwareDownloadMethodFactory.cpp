/*
 * Keeps the list of download methods plus a raw pointer to the selected one, and answers support,
 * state and result questions from them. AddMethod links a method to this factory and its
 * communication, and SelectMethod then makes it current by id. The state a caller polls combines
 * two sources: the thread state of the current method and the stored state, which m_lock guards.
 */
#include "firmware/download/FirmwareDownloadMethodFactory.h"

#include "core/platform/MessageService.h"
#include "core/text/StringTable.h"
#include "firmware/download/FirmwareDownloadCommunication.h"
#include "firmware/download/FirmwareDownloadErrorHandler.h"
#include "firmware/download/FirmwareDownloadMethod.h"

namespace
{
constexpr unsigned int kTextNotSupported = 1143;
constexpr unsigned int kTextConnectUsb = 1178;
} // namespace

CFirmwareDownloadMethodFactory::~CFirmwareDownloadMethodFactory()
{
    // The threads have to end while their method objects still exist, so stopping comes before the
    // list is emptied.
    StopMethods();
    ClearMethods();
}

int CFirmwareDownloadMethodFactory::ReportSupport(int supported, int showMessages)
{
    if (supported == 0 && showMessages != 0)
    {
        ShowMessage(0, LookUpStringTable(kTextNotSupported), CStdStr(), LookUpStringTable(kTextConnectUsb));
    }
    return supported;
}

int CFirmwareDownloadMethodFactory::IsMethodSupported(const CStdStr&, int showMessages)
{
    int supported = 0;
    if (m_communication != nullptr)
    {
        // Without a selected method the id stays 0: USB still answers 1, the other two branches
        // answer 0. Without a communication the answer is 0 whatever the id.
        int id = 0;
        GetCurrentMethodId(id);
        if (m_communication->IsUSBInterface())
        {
            supported = 1;
        }
        else if (m_communication->IsRS232Interface())
        {
            // The comparisons group before the conditional: id 3 gives 1, id 2 gives 0.
            supported = id == 1 || id == 3 || id == 6 ? 1 : 0;
        }
        else
        {
            supported = id == 1 ? 1 : 0;
        }
    }
    return ReportSupport(supported, showMessages);
}

int CFirmwareDownloadMethodFactory::CreateMethods()
{
    return 1;
}

int CFirmwareDownloadMethodFactory::SetCommunication(CFirmwareDownloadCommunication* communication)
{
    m_communication = communication;
    // Listed methods were given the earlier pointer by AddMethod, so they have to be told of the
    // new one; methods added later get it there.
    for (const auto& method : m_methods)
    {
        method->SetCommunication(communication);
    }
    return 1;
}

int CFirmwareDownloadMethodFactory::AddMethod(std::unique_ptr<CFirmwareDownloadMethod> method)
{
    if (method == nullptr)
    {
        return 0;
    }
    // Both links are set before the move, which leaves the parameter empty.
    method->SetFactory(this);
    method->SetCommunication(m_communication);
    m_methods.push_back(std::move(method));
    return 1;
}

int CFirmwareDownloadMethodFactory::ClearMethods()
{
    // The pointer refers to an object owned by the list, so it is reset before that object is
    // destroyed.
    m_currentMethod = nullptr;
    m_methods.clear();
    return 1;
}

CFirmwareDownloadMethod* CFirmwareDownloadMethodFactory::FindMethod(int id) const
{
    // The first match wins, so of two methods with the same id the later one can't be found or
    // selected.
    for (const auto& method : m_methods)
    {
        if (method->GetMethodId() == id)
        {
            return method.get();
        }
    }
    return nullptr;
}

int CFirmwareDownloadMethodFactory::SelectMethod(int id)
{
    CFirmwareDownloadMethod* method = FindMethod(id);
    if (method == nullptr)
    {
        return 0;
    }
    // Selecting the method that is already current also wipes its step records.
    method->ClearStartedSteps();
    method->ClearEndedSteps();
    m_currentMethod = method;
    return 1;
}

int CFirmwareDownloadMethodFactory::GetCurrentMethodId(int& id) const
{
    // The id is written in both cases; the return value tells whether a method is selected.
    id = m_currentMethod != nullptr ? m_currentMethod->GetMethodId() : 0;
    return m_currentMethod != nullptr ? 1 : 0;
}

int CFirmwareDownloadMethodFactory::GetDownloadState(int& state)
{
    std::lock_guard<std::mutex> lock(m_lock);
    CFirmwareDownloadMethod* method =
        m_currentMethod != nullptr ? FindMethod(m_currentMethod->GetMethodId()) : nullptr;
    // A running thread overrides the stored state: with 3 left from an earlier download and the
    // thread running again, the answer is 1. Once the thread state changes, the stored value shows
    // through.
    state = method != nullptr && method->GetState() == CDvxThreadBase::kStateRunning ? kStateRunning
                                                                                       : m_downloadState;
    return 1;
}

int CFirmwareDownloadMethodFactory::GetDownloadResult(int& success, uint32_t& errorCode)
{
    int state = kStateNone;
    {
        // The state is copied so that the lock is released before the error handler is called.
        std::lock_guard<std::mutex> lock(m_lock);
        state = m_downloadState;
    }
    if (state == kStateSucceeded)
    {
        success = 1;
        errorCode = 0;
        return 1;
    }
    if (state == kStateFailed)
    {
        success = 0;
        // Without an error handler a failure also carries code 0, so the success flag is what
        // tells the outcomes apart.
        errorCode = m_errorHandler != nullptr
                        ? m_errorHandler->GetErrorCode(CFirmwareDownloadErrorHandler::DownloadFailed)
                        : 0;
        return 1;
    }
    return 0;
}

void CFirmwareDownloadMethodFactory::SetDownloadState(int state)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_downloadState = state;
}

int CFirmwareDownloadMethodFactory::ExchangeDownloadState(int state)
{
    // Reading and replacing under one lock gives each caller a distinct predecessor: from state 1,
    // a first exchange to 3 answers 1 and a second answers 3.
    std::lock_guard<std::mutex> lock(m_lock);
    const int previous = m_downloadState;
    m_downloadState = state;
    return previous;
}

int CFirmwareDownloadMethodFactory::GetInterfaceName(CStdStr& name)
{
    return m_communication != nullptr ? m_communication->GetInterfaceName(name) : 0;
}

int CFirmwareDownloadMethodFactory::GetProtocolStackName(CStdStr& name)
{
    return m_communication != nullptr ? m_communication->GetProtocolStackName(name) : 0;
}

void CFirmwareDownloadMethodFactory::StopMethods()
{
    // All threads are asked before the first wait, so they wind down side by side instead of one
    // after another.
    for (const auto& method : m_methods)
    {
        method->RequestStop();
    }
    for (const auto& method : m_methods)
    {
        method->Stop();
    }
}
