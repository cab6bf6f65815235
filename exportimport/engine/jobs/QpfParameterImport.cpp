/*
 * Joins the values of one file with the objects of a device template and downloads the result. Run
 * fills in the frame's steps, and Download calls MergeIntoTemplate and then the shared CANopen
 * download. The merge fills the same dictionary twice: first from the value file, then, once those
 * values are in the template document, from the template's object lists. The template has to be
 * there before the run starts.
 */
#include "exportimport/engine/jobs/QpfParameterImport.h"

#include "core/od/ObjectDictionary.h"
#include "core/platform/MemFile.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/jobs/CANopenDownload.h"
#include "exportimport/engine/jobs/ParameterImportFrame.h"
#include "exportimport/engine/jobs/ParameterJobTools.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"
#include "exportimport/formats/qpf/QpfParameterFile.h"

CQpfParameterImport::CQpfParameterImport() : m_file(std::make_unique<CQpfParameterFile>())
{
    CQpfParameterImport::AddClassTag();
}

CQpfParameterImport::~CQpfParameterImport()
{
    Stop();
}

void CQpfParameterImport::AddClassTag()
{
    m_classTags = "-CQpfParameterImport" + m_classTags;
}

int CQpfParameterImport::GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion,
                                           uint16_t* applicationNumber, uint16_t* applicationVersion)
{
    return CParameterJobTools::GetDeviceVersions(m_device, softwareVersion, hardwareVersion, applicationNumber,
                                                 applicationVersion);
}

int CQpfParameterImport::GetFileType(CStdStr& description, CStdStr& extension)
{
    return m_file->GetFileType(description, extension);
}

int CQpfParameterImport::GetTemplateFileType(CStdStr& description, CStdStr& extension)
{
    // A temporary object is enough, as only its type texts are needed and m_file is of another
    // kind.
    return CDcfParameterFile().GetFileType(description, extension);
}

uint32_t CQpfParameterImport::Run()
{
    CParameterImportFrame::SSteps steps;
    steps.ready = m_device != nullptr && m_file != nullptr && m_templateFile != nullptr;
    // The flags for clearing messages and for the result message stay false, so the frame does
    // neither for this job.
    steps.callbackInBody = true;
    steps.recreateFile = [this] { m_file = std::make_unique<CQpfParameterFile>(); };
    steps.initReport = [this] { InitReport(m_file.get()); };
    steps.download = [this] { return Download(); };
    CParameterImportFrame::Run(*this, steps);
    return 0;
}

bool CQpfParameterImport::Download()
{
    CObjectDictionary dictionary;
    SVersionRecord templateVersion;
    // Tested only after the download, as the right side of the &&. With 2 values that found no
    // object, the download still runs, but the result is false.
    uint32_t unwritten = 0;
    if (*GetRunFlag() != 0 && !MergeIntoTemplate(dictionary, templateVersion, unwritten))
    {
        return false;
    }
    // After a stop the merge may have been skipped or cut short, so the record goes back to its
    // initial values and no partly read version is passed on.
    if (*GetRunFlag() == 0)
    {
        templateVersion = SVersionRecord();
    }
    // Values the template has no object for are in the report; the others are still downloaded.
    return CCANopenDownload::Download(*this, *m_device, dictionary, &templateVersion,
                                      CCANopenDownload::kWithoutSafeStateCheck) &&
           unwritten == 0;
}

bool CQpfParameterImport::MergeIntoTemplate(CObjectDictionary& dictionary, SVersionRecord& templateVersion,
                                            uint32_t& unwritten)
{
    const std::atomic<int>* runFlag = GetRunFlag();
    CDcfParameterFile templateFile;
    // This file object is local and so not the one given to InitReport; without this call it would
    // have no report for the values that find no object.
    templateFile.SetReportHandling(m_report);
    // The order matters: the value file must be loaded before its dictionary can be read, and the
    // first failure skips the rest.
    if (m_file->LoadFromPath(this, m_fileName, runFlag) == 0 || templateFile.Load(this, *m_templateFile, runFlag) == 0 ||
        m_file->ReadObjectDictionary(this, dictionary, runFlag) == 0)
    {
        return false;
    }
    // The values of the file become the parameter values of the template's objects.
    // A stop ends the writing without failing it: the device is then only reset.
    if (templateFile.GetDocument() == nullptr ||
        (templateFile.WriteObjectDictionary(this, dictionary, runFlag, unwritten) == 0 && *runFlag != 0))
    {
        return false;
    }
    SetProcessText("Reading ObjectDictionary from File");
    // The values are in the template document by now; without the clear, the value file's entries
    // would stay beside the template's objects.
    dictionary.Clear();
    // Declared outside the loop, so that the count can carry on from one section to the next.
    uint32_t counter = 0;
    for (const char* section : {"MandatoryObjects", "OptionalObjects", "ManufacturerObjects"})
    {
        if (templateFile.ReadObjectList(this, section, dictionary, counter, runFlag) == 0)
        {
            return false;
        }
    }
    // The version record is required: a template whose versions cannot be read fails the merge
    // even though its objects were read.
    return templateFile.ReadVersionsFromComments(templateVersion.softwareVersion, templateVersion.hardwareVersion,
                                                 templateVersion.applicationNumber,
                                                 templateVersion.applicationVersion) != 0;
}
