// The jobs and the callback that the engine's tests run: an export job whose body the test gives,
// an import job of the same kind, a callback that records what a job tells it, and a test family
// of such jobs with its factory and manager.
#pragma once

#include "core/platform/DvxClock.h"
#include "exportimport/engine/ParameterConversion.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/ParameterExport.h"
#include "exportimport/engine/ParameterExportImportCallback.h"
#include "exportimport/engine/ParameterExportImportFactory.h"
#include "exportimport/engine/ParameterExportImportManager.h"
#include "exportimport/engine/ParameterImport.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace enginetest
{
// Bound of every wait for a worker in these tests.
inline constexpr std::chrono::seconds kWaitBound{20};

class CRecordingCallback : public CParameterExportImportCallback
{
public:
    int OnStarted() override { return Record("started"); }
    int OnFinished(int success, int stopped) override
    {
        return Record("finished " + std::to_string(success) + " " + std::to_string(stopped));
    }
    int OnProcessText(uint16_t key) override { return Record("text " + std::to_string(key)); }
    int OnProgress(unsigned perMille) override { return Record("progress " + std::to_string(perMille)); }
    int OnMessage(int key) override { return Record("message " + std::to_string(key)); }

    std::vector<std::string> GetEvents()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }
    // Waits (bounded) until the event has been recorded.
    bool WaitFor(const std::string& event)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, kWaitBound, [&] {
            return std::find(m_events.begin(), m_events.end(), event) != m_events.end();
        });
    }

private:
    int Record(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(event);
        m_changed.notify_all();
        return 1;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

// An export or import job whose body the test gives, of a file type the test names; it reports
// its start and end as the progress-reporting jobs do, and keeps what its body makes in members of
// its own.
template <typename Kind>
class CTestJob : public Kind
{
public:
    using Body = std::function<void(CTestJob&)>;

    explicit CTestJob(Body body = {}, CStdStr extension = "tst", const char* className = nullptr)
        : m_body(std::move(body)), m_extension(std::move(extension)),
          m_className(className != nullptr ? className : DefaultClassName())
    {
        CTestJob::AddClassTag();
    }
    ~CTestJob() override { this->Stop(); }

    void AddClassTag() override { this->m_classTags = "-" + m_className + this->m_classTags; }
    int SetParameterDevice(CParameterDevice* device) override
    {
        m_device = device;
        return 1;
    }
    int GetFileType(CStdStr& description, CStdStr& extension) override
    {
        description = "Test File";
        extension = m_extension;
        return 1;
    }
    int GetCurrentNetworkName(CStdStr& name) override
    {
        name = m_networkName;
        return 1;
    }
    // The base's preparation loads the factory's template; a job without one needs none.
    int PrepareStart() override
    {
        return m_prepareFails ? 0 : (m_withoutTemplate ? 1 : Kind::PrepareStart());
    }

    bool IsRunFlagSet() const { return *this->GetRunFlag() != 0; }
    void Progress(uint32_t position, uint32_t total)
    {
        this->m_progressPosition = position;
        this->m_progressTotal = total;
        this->m_callback->OnProgress(this->m_progressPosition * 1000 / this->m_progressTotal);
    }

    CStdStr m_networkName;
    std::function<void()> m_onThreadEnd;
    // What the body collects; lives in the derived job, so the body must end before it goes.
    std::vector<int> m_collected;
    bool m_prepareFails = false;
    bool m_withoutTemplate = false;
    CParameterDevice* m_device = nullptr;

protected:
    int OnThreadStart() override { return this->m_callback != nullptr ? this->m_callback->OnStarted() : 0; }
    uint32_t Run() override
    {
        if (m_body)
        {
            m_body(*this);
        }
        return 0;
    }
    int OnThreadEnd() override
    {
        if (this->m_callback != nullptr)
        {
            this->m_callback->OnFinished(this->IsStopped() != 0 ? 0 : this->IsSucceeded(), this->IsStopped());
        }
        if (m_onThreadEnd)
        {
            m_onThreadEnd();
        }
        return 0;
    }

private:
    static CStdStr DefaultClassName()
    {
        return std::is_base_of_v<CParameterExport, Kind> ? "CTestExport" : "CTestImport";
    }

    Body m_body;
    CStdStr m_extension;
    CStdStr m_className;
};

using CTestExport = CTestJob<CParameterExport>;
using CTestImport = CTestJob<CParameterImport>;

// A conversion job between two file types that does nothing when it runs.
class CTestConversion : public CParameterConversion
{
public:
    explicit CTestConversion(CStdStr sourceExtension = CStdStr(), CStdStr targetExtension = CStdStr())
        : m_sourceExtension(std::move(sourceExtension)), m_targetExtension(std::move(targetExtension))
    {
    }
    ~CTestConversion() override { Stop(); }
    int SetParameterDevice(CParameterDevice*) override { return 1; }
    int GetFileTypes(CStdStr& sourceDescription, CStdStr& sourceExtension, CStdStr& targetDescription,
                     CStdStr& targetExtension) override
    {
        sourceDescription = targetDescription = "Test File";
        sourceExtension = m_sourceExtension;
        targetExtension = m_targetExtension;
        return m_sourceExtension.empty() ? 0 : 1;
    }

private:
    CStdStr m_sourceExtension;
    CStdStr m_targetExtension;
};

// The body's way of working: set up the apartment, work while the run flag stays set, record the
// result.
template <typename Job>
void RunUntilStopped(Job& job)
{
    if (!CThreadBase::InitializeApartment())
    {
        return;
    }
    while (job.IsRunFlagSet())
    {
        job.m_collected.push_back(1);
        CDvxClock::Sleep(1);
    }
    job.SetFinished(0, 1);
    CThreadBase::UninitializeApartment();
}

inline bool WaitUntilEnded(CParameterProcessBase& job)
{
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    while (job.GetProcessState() == CParameterProcessBase::kStateRunning)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        CDvxClock::Sleep(1);
    }
    return true;
}

// A family of two export types, one import type and one conversion, whose bodies the test gives.
class CTestFamilyFactory : public CParameterExportImportFactory
{
public:
    CTestExport::Body exportBody = [](CTestExport& job) { job.SetFinished(1, 0); };
    CTestImport::Body importBody = [](CTestImport& job) { job.SetFinished(1, 0); };
    bool exportPrepareFails = false;

    int CreateExportProcesses(CStdStr, CStdStr) override
    {
        ClearExportProcesses();
        auto dcf = std::make_unique<CTestExport>([this](CTestExport& job) { exportBody(job); }, "dcf", "CDcfExport");
        dcf->m_prepareFails = exportPrepareFails;
        auto srcf =
            std::make_unique<CTestExport>([this](CTestExport& job) { exportBody(job); }, "srcf", "CSrcfExport");
        for (CTestExport* job : {dcf.get(), srcf.get()})
        {
            job->m_withoutTemplate = true;
        }
        AddExportProcess(std::move(dcf));
        AddExportProcess(std::move(srcf));
        return 1;
    }
    int CreateImportProcesses(CStdStr, CStdStr) override
    {
        ClearImportProcesses();
        auto dcf = std::make_unique<CTestImport>([this](CTestImport& job) { importBody(job); }, "dcf");
        dcf->m_withoutTemplate = true;
        AddImportProcess(std::move(dcf));
        return 1;
    }
    std::unique_ptr<CParameterDevice> MakeParameterDevice(const CStdStr&) override
    {
        return std::make_unique<CParameterDevice>();
    }
    int CreateConversionProcesses(CStdStr) override
    {
        ClearConversionProcesses();
        AddConversionProcess(std::make_unique<CTestConversion>("dcf", "xdc"));
        return 1;
    }
};

class CTestFamilyManager : public CParameterExportImportManager
{
public:
    CTestFamilyManager()
    {
        CreateFactory();
        SetDeviceFamily("TEST", "");
    }
    CTestFamilyFactory& Family() { return static_cast<CTestFamilyFactory&>(*GetFactory()); }

protected:
    std::unique_ptr<CParameterExportImportFactory> MakeFactory() override
    {
        return std::make_unique<CTestFamilyFactory>();
    }
};

} // namespace enginetest
