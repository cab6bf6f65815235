/*
 * Builds a DCF from a Qpf file in two phases. PrepareStart loads the Qpf so that GetDeviceVersions
 * can hand out the versions in its header, then asks for the template to be loaded into
 * m_templateFile. Run checks that both file objects and the template exist and passes Convert to
 * RunConversion. Convert loads the Qpf again, this time under the job's run flag, loads the
 * template into m_dcfFile, writes the collected records over it and stores it. RenewParameterFiles
 * replaces both file objects, after which the versions are unavailable until PrepareStart has
 * loaded the source again.
 */
#include "exportimport/engine/jobs/QpfToDcfParameterConversion.h"

#include "core/od/ObjectDictionary.h"
#include "core/platform/MemFile.h"
#include "exportimport/engine/jobs/JobSteps.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"
#include "exportimport/formats/qpf/QpfParameterFile.h"
#include "parameters/description/DcfSections.h"

#include <functional>

CQpfToDcfParameterConversion::CQpfToDcfParameterConversion()
{
    // The qualified calls name this class's own versions, which is what a virtual call reaches
    // during construction anyway. The tag goes in front of m_classTags, so what the base
    // constructors put there follows it.
    CQpfToDcfParameterConversion::AddClassTag();
    CQpfToDcfParameterConversion::RenewParameterFiles();
}

CQpfToDcfParameterConversion::~CQpfToDcfParameterConversion()
{
    // Stop must come before the members go: once this body ends, m_qpfFile and m_dcfFile are
    // destroyed and virtual calls no longer reach this class.
    Stop();
}

void CQpfToDcfParameterConversion::RenewParameterFiles()
{
    m_qpfFile = std::make_unique<CQpfParameterFile>();
    m_dcfFile = std::make_unique<CDcfParameterFile>();
    // The flag belongs to the object just replaced; left set, GetDeviceVersions would hand out the
    // header of a file object that has loaded nothing.
    m_qpfLoaded = false;
}

void CQpfToDcfParameterConversion::AddClassTag()
{
    m_classTags = "-CQpfToDcfParameterConversion" + m_classTags;
}

int CQpfToDcfParameterConversion::PrepareStart()
{
    CreateTemplateFile();
    // This load gets a flag of its own that stays 1, so it does not depend on the state of the
    // job's run flag.
    const std::atomic<int> running{1};
    // A source that does not load names its cause in the report the host sees.
    if (m_qpfFile)
    {
        m_qpfFile->SetReportHandling(m_report);
    }
    // Set before LoadTemplate, because GetDeviceVersions answers 0 while this is false.
    m_qpfLoaded = m_qpfFile && m_qpfFile->LoadFromPath(this, m_sourceFileName, &running) != 0;
    if (!m_qpfLoaded)
    {
        SetState(kStateFailed);
        return 0;
    }
    return LoadTemplate(m_templateFile.get());
}

int CQpfToDcfParameterConversion::GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion,
                                                    uint16_t* applicationNumber, uint16_t* applicationVersion)
{
    if (!m_qpfLoaded)
    {
        return 0;
    }
    const CQpfParameterFile::SHeader& header = m_qpfFile->GetHeader();
    const std::pair<uint16_t*, uint16_t> versions[] = {{softwareVersion, header.softwareVersion},
                                                       {hardwareVersion, header.hardwareVersion},
                                                       {applicationNumber, header.applicationNumber},
                                                       {applicationVersion, header.applicationVersion}};
    for (const auto& [output, value] : versions)
    {
        // A caller may pass null for a version it does not want; the others are still filled and
        // the result is still 1.
        if (output != nullptr)
        {
            *output = value;
        }
    }
    return 1;
}

int CQpfToDcfParameterConversion::GetFileTypes(CStdStr& sourceDescription, CStdStr& sourceExtension,
                                               CStdStr& targetDescription, CStdStr& targetExtension)
{
    return GetFileTypesOf(m_qpfFile.get(), m_dcfFile.get(), sourceDescription, sourceExtension, targetDescription,
                          targetExtension);
}

int CQpfToDcfParameterConversion::GetTemplateFileType(CStdStr& description, CStdStr& extension)
{
    return m_dcfFile ? m_dcfFile->GetFileType(description, extension) : 0;
}

// A failed query gives 0 or an empty text even if the getter has already changed its output
// variable. The flag is tested before each query, so a stop returns early and leaves the remaining
// fields, including the two set after the loop, as the caller passed them.
void CQpfToDcfParameterConversion::FillDeviceCommissioning(CDeviceCommissioning& commissioning)
{
    uint8_t nodeId = 0;
    uint32_t baudrate = 0;
    uint32_t netNumber = 0;
    CStdStr text;
    using Step = std::function<void()>;
    const Step steps[] = {
        [&] { commissioning.NodeID = GetNodeId(nodeId) != 0 ? nodeId : 0; },
        [&] { commissioning.SetNodeName(GetNodeName(text) != 0 ? text : CStdStr()); },
        [&] { commissioning.Baudrate = GetBaudrate(baudrate) != 0 ? baudrate : 0; },
        [&] { commissioning.NetNumber = GetNetNumber(netNumber) != 0 ? netNumber : 0; },
        [&] {
            // The variable still holds the node name from the earlier step.
            text.clear();
            commissioning.SetNetworkName(GetNetworkName(text) != 0 ? text : CStdStr());
        },
    };
    for (const Step& step : steps)
    {
        if (!IsRunning())
        {
            return;
        }
        step();
    }
    commissioning.CANopenManager = 0;
    commissioning.LSS_SerialNumber = 0;
}

uint32_t CQpfToDcfParameterConversion::Run()
{
    return RunConversion(m_qpfFile && m_dcfFile && m_templateFile, [this] { return Convert(); });
}

int CQpfToDcfParameterConversion::Convert()
{
    InitReport(m_qpfFile.get(), m_dcfFile.get());

    const std::atomic<int>* runFlag = GetRunFlag();
    CFileInfo fileInfo;
    CObjectDictionary values;
    CToolInfos toolInfos;
    CDeviceCommissioning commissioning;
    using Step = CJobSteps::Step;
    // The order matters: the template must be in m_dcfFile before its file information is read,
    // and FillFileInfo then works on that record for the target file.
    const Step reading[] = {
        [&] { return m_qpfFile->LoadFromPath(this, m_sourceFileName, runFlag); },
        [&] { return m_dcfFile->Load(this, *m_templateFile, runFlag); },
        [&] { return m_dcfFile->ReadFileInfo(this, fileInfo, runFlag); },
        [&] { return m_qpfFile->ReadObjectDictionary(this, values, runFlag); },
        [&] { return FillFileInfo(fileInfo, m_targetFileName, runFlag); },
        [&] { return FillToolInfos(toolInfos, runFlag); },
    };
    int result = CJobSteps::Run(reading, m_runFlag) ? 1 : 0;
    if (result != 0 && IsRunning())
    {
        FillDeviceCommissioning(commissioning);
        // A failure here clears result, which skips the writing steps and so leaves the target
        // path unwritten.
        if (IsRunning() && m_dcfFile->WriteFileInfo(this, fileInfo, runFlag) == 0)
        {
            result = 0;
        }
    }
    if (result != 0)
    {
        // StoreToPath stands last because it saves what the steps before it have put into
        // m_dcfFile.
        const Step writing[] = {
            [&] { return m_dcfFile->WriteToolInfos(this, toolInfos, runFlag); },
            [&] { return m_dcfFile->WriteDeviceCommissioning(this, commissioning, runFlag); },
            [&] { return m_dcfFile->WriteObjectDictionary(this, values, runFlag); },
            [&] { return m_dcfFile->StoreToPath(this, m_targetFileName, runFlag); },
        };
        result = CJobSteps::Run(writing, m_runFlag) ? 1 : 0;
    }
    return result;
}
