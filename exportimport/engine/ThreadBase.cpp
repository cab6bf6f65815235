#include "exportimport/engine/ThreadBase.h"

#include "core/platform/DvxClock.h"
#include "core/platform/DvxThread.h"

namespace
{
// The default body's exit code.
constexpr uint32_t kDefaultExitCode = 0xFFFFFFFF;
// How often the default body looks at the run flag.
constexpr uint32_t kRunFlagPollMilliseconds = 1;

std::atomic<bool> g_apartmentFails{false};
}

// The thread itself: its hooks call the job's, and its Stop waits while pumping the caller's
// dialog messages.
class CThreadBase::CWorker : public CDvxThread
{
public:
    explicit CWorker(CThreadBase& owner) : m_owner(owner) {}
    ~CWorker() override { Stop(); }

protected:
    int OnThreadInit() override
    {
        SetState(kStateRunning);
        m_owner.OnThreadStart();
        return 0;
    }

    uint32_t Run() override
    {
        const uint32_t result = m_owner.Run();
        // A body that did not clear the flag has ended all the same.
        m_owner.m_runFlag = 0;
        m_owner.OnBodyEnded();
        return result;
    }

    int OnThreadExit() override
    {
        // The thread id is cleared by now, so the job no longer counts as active.
        m_owner.OnThreadEnd();
        SetState(kStateStopped);
        return 0;
    }

private:
    CThreadBase& m_owner;
};

CThreadBase::CThreadBase() : m_worker(std::make_unique<CWorker>(*this))
{
}

CThreadBase::~CThreadBase()
{
    Stop();
}

int CThreadBase::Start()
{
    std::lock_guard<std::mutex> lock(m_startLock);
    int expected = 0;
    // The flag is set before the thread exists, so that the body never sees it unset at its start.
    if (!m_runFlag.compare_exchange_strong(expected, 1))
    {
        return 0;
    }
    // A thread that ended by itself (or is running its last hook) is given back before the next
    // begins.
    m_worker->Stop();
    if (!m_worker->Start())
    {
        m_runFlag = 0;
        return 0;
    }
    return 1;
}

int CThreadBase::Stop()
{
    m_runFlag = 0;
    m_worker->Stop();
    return 1;
}

int CThreadBase::IsActive()
{
    return (m_runFlag != 0 || m_worker->GetThreadId() != 0) ? 1 : 0;
}

bool CThreadBase::InitializeApartment()
{
    return !g_apartmentFails.load();
}

void CThreadBase::UninitializeApartment()
{
}

void CThreadBase::SetApartmentFailureForTests(bool fail)
{
    g_apartmentFails = fail;
}

int CThreadBase::OnThreadStart()
{
    return 0;
}

uint32_t CThreadBase::Run()
{
    if (InitializeApartment())
    {
        while (m_runFlag != 0)
        {
            CDvxClock::Sleep(kRunFlagPollMilliseconds);
        }
        UninitializeApartment();
    }
    m_runFlag = 0;
    return kDefaultExitCode;
}

int CThreadBase::OnThreadEnd()
{
    return 0;
}

void CThreadBase::OnBodyEnded()
{
}
