/*
 * Provides what the download methods share: starting the thread, numbered step records, progress
 * counting and reports to a callback. The worker records a step, and the callback receives only
 * its id; the watcher then fetches the text with FindStartedStep or FindEndedStep. Those records
 * are guarded by m_stepLock, and the callback and communication pointers are atomic, while the
 * progress counters are plain members. Progress needs ResetProgress and AddToTotal before
 * ReportProgress can report anything. The result is kept in the factory, so SetDownloadResult must
 * precede NotifyDownloadResult, which reads it back.
 */
#include "firmware/download/FirmwareDownloadMethod.h"

#include "firmware/download/FirmwareDownloadCallback.h"
#include "firmware/download/FirmwareDownloadMethodFactory.h"
#include "firmware/download/FirmwareDownloader.h"

// A derived class's members are already gone here, so a body that uses them must have ended before
// the destruction begins.
CFirmwareDownloadMethod::~CFirmwareDownloadMethod()
{
    Stop();
    ClearStartedSteps();
    ClearEndedSteps();
}

bool CFirmwareDownloadMethod::Start()
{
    int previousState = 0;
    if (m_factory != nullptr)
    {
        // Set before the thread runs; otherwise a quick body could store its result and have it
        // overwritten by 1. The old state is kept for a failed start: 3 becomes 1, then 3 again.
        previousState = m_factory->ExchangeDownloadState(1);
    }
    const bool started = CDvxThread::Start();
    if (!started && m_factory != nullptr)
    {
        m_factory->SetDownloadState(previousState);
    }
    return started;
}

int CFirmwareDownloadMethod::SetFactory(CFirmwareDownloadMethodFactory* factory)
{
    m_factory = factory;
    return 1;
}

int CFirmwareDownloadMethod::SetCommunication(CFirmwareDownloadCommunication* communication)
{
    // The atomic covers the pointer only; the object must outlive any use the worker makes of it.
    m_communication.store(communication);
    return 1;
}

int CFirmwareDownloadMethod::IsReady()
{
    return 1;
}

int CFirmwareDownloadMethod::IsDetected()
{
    return 0;
}

int CFirmwareDownloadMethod::UpdateSerialNumber()
{
    return 1;
}

// The checks, like ReadDeviceVersions, fail by default, so a method must override each one it
// needs to pass. UpdateSerialNumber, by contrast, succeeds by doing nothing.
int CFirmwareDownloadMethod::CheckFileFormat(const CStdStr&, int)
{
    return 0;
}

int CFirmwareDownloadMethod::CheckHardwareVersion(const CStdStr&, int)
{
    return 0;
}

int CFirmwareDownloadMethod::CheckSoftwareVersion(const CStdStr&, int)
{
    return 0;
}

int CFirmwareDownloadMethod::ReadDeviceVersions(uint16_t*, uint16_t*, uint16_t*, uint16_t*)
{
    return 0;
}

int CFirmwareDownloadMethod::RemoveMemoryProtection()
{
    return 0;
}

bool CFirmwareDownloadMethod::LeftDeviceWithoutProgram() const
{
    return false;
}

int CFirmwareDownloadMethod::SetMethodId(int id, const CStdStr& name)
{
    m_methodId = id;
    m_methodName = name;
    return 1;
}

int CFirmwareDownloadMethod::GetMethodName(CStdStr& name) const
{
    name = m_methodName;
    return 1;
}

int CFirmwareDownloadMethod::ClearStartedSteps()
{
    std::lock_guard<std::mutex> lock(m_stepLock);
    m_startedSteps.clear();
    return 1;
}

int CFirmwareDownloadMethod::ClearEndedSteps()
{
    // Both maps go under one lock because they share one numbering; clearing just one would hand
    // out ids still in use in the other.
    std::lock_guard<std::mutex> lock(m_stepLock);
    m_succeededSteps.clear();
    m_failedSteps.clear();
    return 1;
}

int CFirmwareDownloadMethod::AddStepStarted(const CStdStr& text)
{
    int id = 0;
    {
        // The lock ends with this block, before the callback runs: a watcher that looks up the
        // step while handling the call would otherwise block on the mutex.
        std::lock_guard<std::mutex> lock(m_stepLock);
        if (m_startedSteps.size() >= static_cast<size_t>(kMaxStepId))
        {
            return 0;
        }
        // Records are only ever cleared all together, so the size plus one is the next free id:
        // after two steps comes 3.
        id = static_cast<int>(m_startedSteps.size()) + 1;
        m_startedSteps[id] = text;
    }
    // Loaded once, so the null check and the call use the same pointer even if SetCallback changes
    // it in between.
    CFirmwareDownloadCallback* callback = m_callback.load();
    return callback != nullptr ? callback->OnStepStarted(id) : 1;
}

int CFirmwareDownloadMethod::AddStepEnded(const CStdStr& successText, const CStdStr& failureText, int success)
{
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(m_stepLock);
        // Ended ids count across both maps: after two successes and one failure the next id is 4.
        // They match the started ids only when steps end in the order they started.
        const size_t count = m_succeededSteps.size() + m_failedSteps.size();
        if (count >= static_cast<size_t>(kMaxStepId))
        {
            return 0;
        }
        id = static_cast<int>(count) + 1;
        if (success != 0)
        {
            m_succeededSteps[id] = successText;
        }
        else
        {
            m_failedSteps[id] = failureText;
        }
    }
    CFirmwareDownloadCallback* callback = m_callback.load();
    return callback != nullptr ? callback->OnStepEnded(id) : 0;
}

int CFirmwareDownloadMethod::AddStepEnded(const CStdStr& text, int success)
{
    return AddStepEnded(text, text, success);
}

bool CFirmwareDownloadMethod::FindStartedStep(int id, CStdStr& text) const
{
    // Zero and negative ids need no test of their own; they fail the lookup, as ids begin at 1.
    if (id > kMaxStepId)
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_stepLock);
    const auto found = m_startedSteps.find(id);
    if (found == m_startedSteps.end())
    {
        return false;
    }
    text = found->second;
    return true;
}

bool CFirmwareDownloadMethod::FindEndedStep(int id, CStdStr& text, int& success) const
{
    if (id > kMaxStepId)
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_stepLock);
    for (const auto* steps : {&m_succeededSteps, &m_failedSteps})
    {
        const auto found = steps->find(id);
        if (found != steps->end())
        {
            text = found->second;
            // Which map holds the id is the only record of the outcome. When neither does, text
            // and success stay as the caller left them.
            success = steps == &m_succeededSteps ? 1 : 0;
            return true;
        }
    }
    return false;
}

int CFirmwareDownloadMethod::ResetProgress()
{
    m_progressTotal = 0;
    m_progressBase = 0;
    return 1;
}

int CFirmwareDownloadMethod::AddToTotal(uint32_t units)
{
    m_progressTotal += units;
    return 1;
}

int CFirmwareDownloadMethod::AddDone(uint32_t units)
{
    m_progressBase += units;
    return 1;
}

int CFirmwareDownloadMethod::CompleteProgress()
{
    // Calls no callback itself; a following ReportProgress(0) sends 1000, provided the total is
    // not 0.
    m_progressBase = m_progressTotal;
    return 1;
}

int CFirmwareDownloadMethod::ReportProgress(uint32_t current)
{
    if (m_progressTotal == 0)
    {
        return 0;
    }
    // The sum is taken in 32 bits, as the units are counted.
    const uint32_t done = current + m_progressBase;
    // With a total of 4000, 1000 done and current 500, this gives 1500 / 4000 * 1000 = 375.
    // Integer division would give 0. The cast drops fractions, and the value passes 1000 if more
    // is done than the total.
    const int perMille = static_cast<int>(static_cast<double>(done) / m_progressTotal * 1000.0);
    CFirmwareDownloadCallback* callback = m_callback.load();
    return callback != nullptr ? callback->OnProgress(perMille, m_progressTotal) : 0;
}

int CFirmwareDownloadMethod::BeginCriticalPhase()
{
    CFirmwareDownloadCallback* callback = m_callback.load();
    return callback != nullptr ? callback->OnCriticalPhaseBegin() : 1;
}

int CFirmwareDownloadMethod::EndCriticalPhase()
{
    CFirmwareDownloadCallback* callback = m_callback.load();
    return callback != nullptr ? callback->OnCriticalPhaseEnd() : 1;
}

int CFirmwareDownloadMethod::NotifyDownloadStarted()
{
    CFirmwareDownloadCallback* callback = m_callback.load();
    return callback != nullptr ? callback->OnDownloadStarted() : 1;
}

int CFirmwareDownloadMethod::NotifyDownloadFinished(int success)
{
    CFirmwareDownloadCallback* callback = m_callback.load();
    return callback != nullptr ? callback->OnDownloadFinished(success) : 1;
}

int CFirmwareDownloadMethod::NotifyDownloadResult()
{
    int success = 0;
    uint32_t errorCode = 0;
    if (!GetDownloadResult(success, errorCode))
    {
        // Without a stored result the watcher is told of a failure, whatever the getter left in
        // the flag. The error code is not passed on.
        success = 0;
    }
    return NotifyDownloadFinished(success);
}

int CFirmwareDownloadMethod::SetDownloadResult(int success)
{
    // Without a factory the result is dropped, and NotifyDownloadResult then reports a failure.
    // The 0 returned says nothing about success.
    if (m_factory != nullptr)
    {
        m_factory->SetDownloadState(success != 0 ? CFirmwareDownloadMethodFactory::kStateSucceeded
                                                 : CFirmwareDownloadMethodFactory::kStateFailed);
    }
    return 0;
}

int CFirmwareDownloadMethod::GetDownloadResult(int& success, uint32_t& errorCode)
{
    return m_factory != nullptr ? m_factory->GetDownloadResult(success, errorCode) : 0;
}

int CFirmwareDownloadMethod::ReArmDownloaderChecks()
{
    // A missing factory and a missing downloader are treated alike: nothing is armed and the
    // answer is 0.
    CFirmwareDownloader* downloader = m_factory != nullptr ? m_factory->GetDownloader() : nullptr;
    if (downloader == nullptr)
    {
        return 0;
    }
    downloader->ReArmChecks();
    return 1;
}
