// CThreadBase: the worker thread of an export, import or conversion job. Start runs
// OnThreadStart, Run and OnThreadEnd on a new thread; the run flag is set from a successful
// Start until a stop is requested or the body ends, and the body polls it. Stop clears the flag
// and waits for the thread, handling the calling thread's dialog messages meanwhile.
// A class that overrides Run calls Stop in its own destructor, so that the body has ended
// before the class's members go away.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class CThreadBase
{
public:
    CThreadBase();
    CThreadBase(const CThreadBase&) = delete;
    CThreadBase& operator=(const CThreadBase&) = delete;
    // Stops the thread and waits for it.
    virtual ~CThreadBase();

    // 0 when the run flag is already set or the thread cannot be made; 1 when it runs.
    virtual int Start();
    // Clears the run flag and waits for the thread to end; then gives back the thread. On the
    // worker itself it only clears the flag. Always 1.
    int Stop();
    // Non-zero while the run flag is set or the body runs.
    int IsActive();

    // Set up and take down the threading apartment of a job's body. The set-up does nothing and
    // succeeds unless a test has asked it to fail.
    static bool InitializeApartment();
    static void UninitializeApartment();
    static void SetApartmentFailureForTests(bool fail);

    // The run flag that the body and the parameter files it loads or stores poll.
    const std::atomic<int>* GetRunFlag() const { return &m_runFlag; }

protected:
    // Hooks on the new thread before and after Run (after Run once the body has been seen to
    // end); their results are not used.
    virtual int OnThreadStart();
    // The body; its result is the thread's exit code. The default sets up the apartment, waits
    // until the run flag falls, takes the apartment down and answers 0xFFFFFFFF.
    virtual uint32_t Run();
    virtual int OnThreadEnd();
    // Called on the worker after Run has returned, before the thread counts as ended.
    virtual void OnBodyEnded();

    // Non-zero while the job may go on.
    std::atomic<int> m_runFlag{0};

private:
    class CWorker;

    std::mutex m_startLock;
    std::unique_ptr<CWorker> m_worker;
};
