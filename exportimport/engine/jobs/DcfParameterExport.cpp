/*
 * Exports a device's parameters into a DCF with the help of a template file. PrepareStart fetches
 * the template into memory, and Run then parses it, reads the device and stores the result. A DCF
 * template is itself updated and stored, with m_standIn pointing to it; from any other template a
 * new document is built in m_outputFile. Run ends with a fresh output file and a cleared run flag
 * on both of its paths.
 */
#include "exportimport/engine/jobs/DcfParameterExport.h"

#include "core/od/ObjectDictionary.h"
#include "core/platform/MemFile.h"
#include "exportimport/engine/ParameterExportImportManager.h"
#include "exportimport/engine/devices/CANopenParameterDevice.h"
#include "exportimport/engine/jobs/CANopenCommissioningQuery.h"
#include "exportimport/engine/jobs/DcfDocumentWriter.h"
#include "exportimport/engine/jobs/JobSteps.h"
#include "exportimport/engine/jobs/ParameterJobTools.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"
#include "exportimport/formats/xdd/XddParameterFile.h"
#include "parameters/description/DcfSections.h"


// The output file exists from the start, so GetFileType can answer before the first run.
CDcfParameterExport::CDcfParameterExport() : m_outputFile(std::make_unique<CDcfParameterFile>())
{
    CDcfParameterExport::AddClassTag();
}

CDcfParameterExport::~CDcfParameterExport()
{
    Stop();
}

void CDcfParameterExport::AddClassTag()
{
    m_classTags = "-CDcfParameterExport" + m_classTags;
}

int CDcfParameterExport::PrepareStart()
{
    // This has to happen before Run, which ends as failed when there is no template file in
    // memory.
    CreateTemplateFile();
    return m_templateFile != nullptr ? LoadTemplate(m_templateFile.get()) : 0;
}

int CDcfParameterExport::GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion,
                                           uint16_t* applicationNumber, uint16_t* applicationVersion)
{
    return CParameterJobTools::GetDeviceVersions(m_device, softwareVersion, hardwareVersion, applicationNumber,
                                                 applicationVersion);
}

int CDcfParameterExport::GetFileType(CStdStr& description, CStdStr& extension)
{
    return m_outputFile != nullptr ? m_outputFile->GetFileType(description, extension) : 0;
}

int CDcfParameterExport::OnThreadStart()
{
    return CParameterJobTools::NotifyStarted(*this);
}

int CDcfParameterExport::OnThreadEnd()
{
    return CParameterJobTools::NotifyFinished(*this);
}

void CDcfParameterExport::CreateOutputFile()
{
    m_standIn = nullptr;
    m_outputFile = std::make_unique<CDcfParameterFile>();
}

int CDcfParameterExport::ResetOutputFile()
{
    if (m_outputFile == nullptr)
    {
        return 0;
    }
    CreateOutputFile();
    return 1;
}

uint32_t CDcfParameterExport::Run()
{
    // The apartment is tried last: when something is missing it is not started, and this branch
    // therefore never has to end it.
    if (m_templateParameterFile == nullptr || m_device == nullptr || m_outputFile == nullptr ||
        m_templateFile == nullptr || !InitializeApartment())
    {
        // Nothing is written; the run still ends, so that a host waiting for it goes on.
        SetFinished(0, 0);
        CreateOutputFile();
        m_runFlag = 0;
        return 0;
    }
    ResetOutputFile();
    ClearProcessTexts();
    ResetProgress();
    InitReport(m_outputFile.get());
    // The template reports its own load and store failures: it is the file stored when it is a DCF.
    m_templateParameterFile->SetReportHandling(m_report);

    const bool success = Export();
    m_standIn = nullptr;
    // Taken before m_runFlag is cleared below, as the cleared flag would make every run look
    // stopped. Export can return true for a run stopped midway, so success alone does not mean
    // that a file was stored.
    const bool stopped = m_runFlag == 0;
    // A stopped export has stored nothing.
    AddClosingMessage(success && !stopped);
    SetFinished(success ? 1 : 0, stopped ? 1 : 0);
    UninitializeApartment();
    CreateOutputFile();
    m_runFlag = 0;
    return 0;
}

// Loads the template, gathers the records, lets the device fill in the dictionary, then writes and
// stores the document. False means a step failed; a stop is not always visible in the result, and
// the caller reads it from the run flag.
bool CDcfParameterExport::Export()
{
    const std::atomic<int>* runFlag = GetRunFlag();
    const auto running = [runFlag] { return *runFlag != 0; };
    if (!running() || m_templateParameterFile->Load(this, *m_templateFile, runFlag) == 0)
    {
        return false;
    }
    CCANopenParameterFile* output = m_outputFile.get();
    if (m_templateParameterFile->IsKindOf("CDcfParameterFile") != 0)
    {
        m_standIn = m_templateParameterFile.get();
        // From here on, writing and storing act on the template's own document, so the parts that
        // are not written again below stay as the template has them.
        output = m_standIn;
        // "$NODEID" in the template's values stands for the device's node id.
        uint8_t nodeId = 0;
        // The node id must be set before the object dictionary is read further down. If the device
        // cannot tell it, the template keeps the id it has.
        if (GetNodeId(nodeId) != 0)
        {
            static_cast<CDcfParameterFile*>(m_standIn)->SetNodeId(nodeId);
        }
    }
    if (m_templateParameterFile->IsKindOf("CXddParameterFile") != 0)
    {
        CCANopenParameterDevice* device = CCANopenCommissioningQuery::AsCANopen(m_device);
        CStdStr fieldbus;
        CStdStr controllerType;
        // A value the device cannot tell is not set, so an empty text never replaces what the
        // template holds.
        if (device->GetFieldbus(fieldbus) != 0)
        {
            m_templateParameterFile->SetFieldbus(fieldbus);
        }
        if (device->GetControllerType(controllerType) != 0)
        {
            m_templateParameterFile->SetControllerType(controllerType);
        }
    }

    CFileInfo fileInfo;
    CToolInfos toolInfos;
    CDummyUsage dummyUsage;
    FileSection::CDeviceInfo deviceInfo;
    CComments comments;
    CDeviceCommissioning commissioning;
    CObjectDictionary dictionary;
    CCANopenParameterFile& source = *m_templateParameterFile;
    using Step = CJobSteps::Step;
    // The order matters: FillFileInfo follows ReadFileInfo, so what it sets replaces what came
    // from the template. The dictionary must also be read from the template before the device is
    // asked to fill it.
    const Step reading[] = {
        [&] { return source.ReadFileInfo(this, fileInfo, runFlag); },
        [&] { return source.ReadObjectDictionary(this, dictionary, runFlag); },
        [&] { return source.ReadDeviceInfo(this, deviceInfo, runFlag); },
        [&] { return source.ReadComments(this, comments, runFlag); },
        [&] { return FillFileInfo(fileInfo, m_fileName, runFlag); },
        [&] {
            CStdStr toolText;
            GetToolVersionText(toolText);
            toolInfos.SetToolVersion(toolText);
            return 1;
        },
        [&] { return FillDeviceCommissioning(commissioning, runFlag); },
    };
    if (!CJobSteps::Run(reading, *runFlag))
    {
        return false;
    }
    bool success = true;
    if (running() && m_device->ReadObjectDictionary(this, &dictionary, *runFlag) == 0)
    {
        // The document is still made; the file is not stored.
        success = false;
    }
    // A stop here returns the success so far, which may be true; Run recognises the stop by the
    // flag and gives no success message.
    if (!running())
    {
        return success;
    }
    if (m_standIn != nullptr)
    {
        const Step writing[] = {
            [&] { return output->WriteFileInfo(this, fileInfo, runFlag); },
            [&] { return output->WriteToolInfos(this, toolInfos, runFlag); },
            [&] { return output->WriteDeviceCommissioning(this, commissioning, runFlag); },
            [&] { return output->WriteObjectDictionary(this, dictionary, runFlag); },
        };
        for (const Step& step : writing)
        {
            // The step stands on the left so that it runs even after an earlier one has failed.
            // With the operands swapped, the first failure would skip the remaining writes.
            success = step() != 0 && success;
        }
    }
    else
    {
        const CDcfDocumentWriter::SRecords records{fileInfo, toolInfos,  comments,  deviceInfo,
                                                   commissioning, dummyUsage, dictionary};
        // Here too the call comes first, so the document is built even when reading the device
        // failed.
        success = CDcfDocumentWriter::WriteDocument(*m_outputFile, records, runFlag) != 0 && success;
    }
    // Storing is the only step that needs full success: after any failure or a stop, nothing is
    // written to m_fileName.
    if (success && running() && output->StoreToPath(this, m_fileName, runFlag) == 0)
    {
        success = false;
    }
    return success;
}

void CDcfParameterExport::AddClosingMessage(bool success)
{
    // The wording picks the pair of texts and the result picks one of the two: a failed run with
    // the export/import wording gives 9315. Any other wording ends without a message.
    switch (GetReportWording())
    {
    case CParameterExportImportManager::kWordingExportImport:
        AddMessage(CStdStr(success ? 9314u : 9315u), success ? 1 : 0);
        break;
    case CParameterExportImportManager::kWordingUploadDownload:
        AddMessage(CStdStr(success ? 9302u : 9303u), success ? 1 : 0);
        break;
    default:
        break;
    }
}
