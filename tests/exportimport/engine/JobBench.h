// What the tests of the export and conversion jobs of the file formats set up around a job: an
// in-memory device behind a recording communication model and the engine's wrapper, a factory
// with a template provider that hands out one description text and records the versions it was
// asked for, a report and a recording callback, and the job's run from preparation to its end.
#pragma once

#include "core/platform/MemFile.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterExportImportFactory.h"
#include "exportimport/engine/ParameterExportImportFileError.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "firmware/ApplicationAdjustment.h"
#include "tests/exportimport/engine/ObjectDeviceModel.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"
#include "tests/exportimport/engine/TestJobs.h"

#include <array>
#include <string>
#include <vector>

namespace jobtest
{
// Hands out its text as the template of one kind (xml, xdd or dcf) for any versions.
class CDescriptionProvider : public CApplicationAdjustment
{
public:
    int GetXmlTemplate(uint16_t s, uint16_t h, uint16_t n, uint16_t v, CMemFile* file) override
    {
        return Answer("xml", s, h, n, v, file);
    }
    int GetXddTemplate(uint16_t s, uint16_t h, uint16_t n, uint16_t v, CMemFile* file) override
    {
        return Answer("xdd", s, h, n, v, file);
    }
    int GetDcfTemplate(uint16_t s, uint16_t h, uint16_t n, uint16_t v, CMemFile* file) override
    {
        return Answer("dcf", s, h, n, v, file);
    }

    std::string kind = "xml";
    std::string text;
    // Software version, hardware version, application number, application version of each ask.
    std::vector<std::array<uint16_t, 4>> asked;

private:
    int Answer(const std::string& asking, uint16_t s, uint16_t h, uint16_t n, uint16_t v, CMemFile* file)
    {
        if (asking != kind)
        {
            return 0;
        }
        asked.push_back({s, h, n, v});
        if (text.empty())
        {
            return 0;
        }
        file->Write(text.data(), text.size());
        return 1;
    }
};

// Stops its job from the worker at the first progress report or process text (as asked), as a
// host's Stop button would between two steps.
class CStoppingCallback : public enginetest::CRecordingCallback
{
public:
    int OnProgress(unsigned perMille) override
    {
        StopAt(!m_atText);
        return CRecordingCallback::OnProgress(perMille);
    }
    int OnProcessText(uint16_t key) override
    {
        StopAt(m_atText);
        return CRecordingCallback::OnProcessText(key);
    }

    CParameterProcessBase* m_job = nullptr;
    bool m_atText = false;

private:
    void StopAt(bool now)
    {
        if (now && m_job != nullptr)
        {
            m_job->Stop();
        }
    }
};

// The device, its communication, the factory and the report of one job's tests.
struct SJobBench
{
    SJobBench()
    {
        wrapper.SetCommunicationModel(&recording);
        factory.SetApplicationAdjustment(&provider);
        factory.SetCommunicationWrapper(&wrapper);
    }

    // Lends the job the factory, the report and the callback, prepares it and runs it to its end.
    // False when the preparation fails or the job does not end in time.
    template <typename Job>
    bool Run(Job& job, bool prepare = true)
    {
        job.SetFactory(&factory);
        job.SetReportHandling(jobReport);
        job.SetCallback(stopper.m_job != nullptr ? &stopper : &callback);
        if (prepare && job.PrepareStart() == 0)
        {
            return false;
        }
        job.Start();
        return enginetest::WaitUntilEnded(job);
    }

    // Every command sent so far.
    const std::vector<SRecordedCommand>& Commands()
    {
        for (SRecordedCommand& command : recording.TakeCommands())
        {
            commands.push_back(std::move(command));
        }
        return commands;
    }
    size_t CountCommands(uint32_t id)
    {
        size_t count = 0;
        for (const SRecordedCommand& command : Commands())
        {
            count += command.id == id ? 1 : 0;
        }
        return count;
    }

    std::vector<const CParameterExportImportObjectError*> ObjectErrors() const
    {
        std::vector<const CParameterExportImportObjectError*> errors;
        for (const auto& network : report.GetNetworks())
        {
            for (const auto& error : network->GetObjectErrors())
            {
                errors.push_back(error.get());
            }
        }
        return errors;
    }

    CObjectDeviceModel model;
    CRecordingCommunicationModel recording{model};
    CExportImportCommunicationWrapper wrapper;
    CDescriptionProvider provider;
    CParameterExportImportFactory factory;
    CParameterExportImportReportHandling report;
    // The report the job is lent (a manager's, for its wording); the bench's own by default.
    CParameterExportImportReportHandling* jobReport = &report;
    enginetest::CRecordingCallback callback;
    // Given a job, it stands in for the callback and stops that job.
    CStoppingCallback stopper;
    std::vector<SRecordedCommand> commands;
};
// The report's file error and object errors, one text each ("kind index.sub description").
inline std::vector<std::string> ReportTexts(const CParameterExportImportReportHandling& report)
{
    std::vector<std::string> texts;
    if (const auto* error = report.GetFileError())
    {
        texts.push_back(error->GetDescription());
    }
    for (const auto& network : report.GetNetworks())
    {
        for (const auto& error : network->GetObjectErrors())
        {
            CStdStr text;
            text.Format("%d %04X.%u %s", error->kind, error->index, error->subIndex, error->errorDescription.c_str());
            texts.push_back(text);
        }
    }
    return texts;
}

} // namespace jobtest
