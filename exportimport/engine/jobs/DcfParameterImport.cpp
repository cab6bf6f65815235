#include "exportimport/engine/jobs/DcfParameterImport.h"

#include "core/od/ObjectDictionary.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/jobs/CANopenDownload.h"
#include "exportimport/engine/jobs/ParameterImportFrame.h"
#include "exportimport/engine/jobs/ParameterJobTools.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"

CDcfParameterImport::CDcfParameterImport() : m_file(std::make_unique<CDcfParameterFile>())
{
    CDcfParameterImport::AddClassTag();
}

CDcfParameterImport::~CDcfParameterImport()
{
    Stop();
}

void CDcfParameterImport::AddClassTag()
{
    m_classTags = "-CDcfParameterImport" + m_classTags;
}

int CDcfParameterImport::PrepareStart()
{
    return 1;
}

int CDcfParameterImport::GetFileType(CStdStr& description, CStdStr& extension)
{
    return m_file->GetFileType(description, extension);
}

int CDcfParameterImport::OnThreadStart()
{
    return CParameterJobTools::NotifyStarted(*this);
}

int CDcfParameterImport::OnThreadEnd()
{
    return CParameterJobTools::NotifyFinished(*this);
}

uint32_t CDcfParameterImport::Run()
{
    CParameterImportFrame::SSteps steps;
    steps.ready = m_device != nullptr && m_file != nullptr;
    steps.resultMessage = true;
    steps.recreateFile = [this] { m_file = std::make_unique<CDcfParameterFile>(); };
    steps.initReport = [this] { InitReport(m_file.get()); };
    steps.download = [this] { return Download(); };
    CParameterImportFrame::Run(*this, steps);
    return 0;
}

bool CDcfParameterImport::Download()
{
    const std::atomic<int>* runFlag = GetRunFlag();
    CObjectDictionary dictionary;
    SVersionRecord fileVersion;
    if (*runFlag != 0)
    {
        if (m_file->LoadFromPath(this, m_fileName, runFlag) == 0 ||
            m_file->ReadObjectDictionary(this, dictionary, runFlag) == 0 ||
            m_file->ReadVersionsFromComments(fileVersion.softwareVersion, fileVersion.hardwareVersion,
                                             fileVersion.applicationNumber, fileVersion.applicationVersion) == 0)
        {
            return false;
        }
        if (*runFlag == 0)
        {
            fileVersion = SVersionRecord();
        }
    }
    return CCANopenDownload::Download(*this, *m_device, dictionary, fileVersion,
                                      CCANopenDownload::kWithSafeStateCheck);
}
