/*
 * Downloads the values of a DCF file into a CANopen device. Run hands its steps to
 * CParameterImportFrame, and the Download step fills a dictionary and a version record from
 * m_file, which CCANopenDownload then takes to the device. The run flag is shared with the job's
 * thread control and is looked at between the stages.
 */
#include "exportimport/engine/jobs/DcfParameterImport.h"

#include "core/od/ObjectDictionary.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/jobs/CANopenDownload.h"
#include "exportimport/engine/jobs/ParameterImportFrame.h"
#include "exportimport/engine/jobs/ParameterJobTools.h"
#include "exportimport/formats/dcf/DcfKeys.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"

namespace
{
constexpr const char* kNoVersionsRemark =
    "The file has no [Comments] section, which names the firmware version its values were made for: its values "
    "are written as they are, without conversion";
}

CDcfParameterImport::CDcfParameterImport() : m_file(std::make_unique<CDcfParameterFile>())
{
    // The qualified name states that this class's own version runs, as virtual calls in a
    // constructor do not reach further derived classes.
    CDcfParameterImport::AddClassTag();
}

CDcfParameterImport::~CDcfParameterImport()
{
    // Stops the job while m_file and the overrides of this class still exist; in the base
    // destructor both would be gone.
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
    // Download uses m_device and m_file without checking them, so both must be set before the
    // frame may go on.
    steps.ready = m_device != nullptr && m_file != nullptr;
    steps.resultMessage = true;
    // The old file object is destroyed here, so no pointer to it may be kept across this step.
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
    // The versions the file was made for stand in its [Comments], which CiA 306 makes optional.
    bool hasVersions = true;
    if (*runFlag != 0)
    {
        // "$NODEID" in a value stands for the node id of the device the file goes to.
        uint16_t nodeId = 0;
        // A node id above 0xFF is passed over instead of being cut: 0x0105 would otherwise turn
        // into node 5.
        if (m_device->GetCommunication() != nullptr && m_device->GetCommunication()->GetNodeId(nodeId) != 0 &&
            nodeId <= 0xFF)
        {
            m_file->SetNodeId(static_cast<uint8_t>(nodeId));
        }
        if (m_file->LoadFromPath(this, m_fileName, runFlag) == 0 ||
            m_file->ReadObjectDictionary(this, dictionary, runFlag) == 0)
        {
            return false;
        }
        CIniFileParser::CSection* comments = nullptr;
        hasVersions = m_file->GetDocument()->FindSection(Dcf::kComments, &comments);
        // A missing section is accepted, but a section that is present and whose versions cannot
        // be read ends the import.
        if (hasVersions &&
            m_file->ReadVersionsFromComments(fileVersion.softwareVersion, fileVersion.hardwareVersion,
                                             fileVersion.applicationNumber, fileVersion.applicationVersion) == 0)
        {
            return false;
        }
        if (!hasVersions)
        {
            AddRemark(kNoVersionsRemark);
        }
        // After a stop during reading, the versions fall back to an empty record.
        if (*runFlag == 0)
        {
            fileVersion = SVersionRecord();
        }
    }
    // The null pointer stands for "no versions known", which is different from a record of zeros.
    return CCANopenDownload::Download(*this, *m_device, dictionary, hasVersions ? &fileVersion : nullptr,
                                      CCANopenDownload::kWithSafeStateCheck);
}

void CDcfParameterImport::AddRemark(const char* remark)
{
    CParameterExportImportNetwork* network = nullptr;
    if (m_report != nullptr && m_report->GetCurrentNetwork(&network) && network != nullptr)
    {
        network->AddRemark(remark);
    }
}
