/*
 * Drives one upload run: Run loads the source description, decides which document is the target,
 * copies the device information across, exports the main device and then the further devices, and
 * stores the target. ExportDeviceAt does the work for one device: it sets up the route, reads file
 * information and objects from the source, lets the device fill in its values, and writes the
 * result into the target's profile of that device. m_target is a plain pointer that refers either
 * to m_ownTarget or to the loaded source, so it has to be set again whenever one of them is
 * replaced. The run flag is looked at between steps.
 */
#include "exportimport/formats/xdc/XdcParameterExport.h"

#include "core/od/ObjectDictionary.h"
#include "core/platform/MemFile.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/devices/CANopenParameterDevice.h"
#include "exportimport/engine/jobs/JobSteps.h"
#include "exportimport/engine/jobs/ParameterJobTools.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/xdc/XdcParameterFile.h"
#include "parameters/description/DcfSections.h"

CXdcParameterExport::CXdcParameterExport() : m_ownTarget(std::make_unique<CXdcParameterFile>())
{
    // The qualified call states what a virtual call in a constructor does anyway: this class's
    // version runs, not that of a class derived from it.
    CXdcParameterExport::AddClassTag();
    m_target = m_ownTarget.get();
}

CXdcParameterExport::~CXdcParameterExport()
{
    // Called here and not left to the base class, whose destructor runs when m_ownTarget and the
    // network name are already gone.
    Stop();
}

void CXdcParameterExport::AddClassTag()
{
    m_classTags = "-CXdcParameterExport" + m_classTags;
}

int CXdcParameterExport::GetCurrentNetworkName(CStdStr& name)
{
    if (m_device == nullptr)
    {
        return 0;
    }
    name = m_currentNetworkName;
    return 1;
}

int CXdcParameterExport::GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion,
                                           uint16_t* applicationNumber, uint16_t* applicationVersion)
{
    return CParameterJobTools::GetDeviceVersions(m_device, softwareVersion, hardwareVersion, applicationNumber,
                                                 applicationVersion);
}

int CXdcParameterExport::GetFileType(CStdStr& description, CStdStr& extension)
{
    // Asks the own target, not m_target, because the type is the same for both and the own target
    // does not depend on the kind of source.
    return m_ownTarget ? m_ownTarget->GetFileType(description, extension) : 0;
}

bool CXdcParameterExport::IsXdcSource() const
{
    // Goes by the class tag that CXdcParameterFile adds to itself; Run relies on this answer for
    // its static_cast.
    return m_templateParameterFile && m_templateParameterFile->IsKindOf("CXdcParameterFile") != 0;
}

void CXdcParameterExport::BeginNetwork()
{
    // Emptied first, so that a lookup that sets no name cannot leave the previous device's name in
    // place.
    m_currentNetworkName.clear();
    GetNetworkName(m_currentNetworkName);
    if (m_report != nullptr)
    {
        m_report->SetCurrentNetwork(m_currentNetworkName);
    }
}

void CXdcParameterExport::EndNetwork()
{
    m_currentNetworkName.clear();
    if (m_report != nullptr)
    {
        m_report->SetCurrentNetwork(CStdStr());
    }
}

bool CXdcParameterExport::ReadDevice(const uint32_t* device, CFileInfo& fileInfo, CObjectDictionary& dictionary,
                                     CDeviceCommissioning& commissioning)
{
    // In the four steps below, a null device number chooses the methods for the main device. A
    // step is skipped once the run flag has fallen, so a stop passes through to the last line and
    // comes out as false there.
    const std::atomic<int>* runFlag = GetRunFlag();
    if (IsRunning() && (device != nullptr ? m_templateParameterFile->ReadDeviceFileInfo(this, *device, fileInfo, runFlag)
                                          : m_templateParameterFile->ReadFileInfo(this, fileInfo, runFlag)) == 0)
    {
        return false;
    }
    if (IsRunning() &&
        (device != nullptr ? m_templateParameterFile->ReadDeviceObjectDictionary(this, *device, dictionary, runFlag)
                           : m_templateParameterFile->ReadObjectDictionary(this, dictionary, runFlag)) == 0)
    {
        return false;
    }
    // Comes after the source's file information was read, so it works on a record that already
    // holds the source's values.
    if (IsRunning() && FillFileInfo(fileInfo, m_fileName, runFlag) == 0)
    {
        return false;
    }
    if (IsRunning() && FillDeviceCommissioning(commissioning, runFlag) == 0)
    {
        return false;
    }
    return IsRunning();
}

int CXdcParameterExport::ExportMainDevice(int& continueRun)
{
    return ExportDeviceAt(nullptr, continueRun);
}

int CXdcParameterExport::ExportDevice(uint32_t device, int& continueRun)
{
    return ExportDeviceAt(&device, continueRun);
}

int CXdcParameterExport::ExportDeviceAt(const uint32_t* device, int& continueRun)
{
    if (m_device == nullptr || !m_templateParameterFile || m_target == nullptr)
    {
        return 0;
    }
    int result = 1;
    if (IsRunning())
    {
        // The main device is reached without routing, a further device through its route.
        CExportImportCommunicationWrapper* wrapper = m_device->GetCommunication();
        // A missing communication wrapper counts as a failed route, which ends the export below
        // before anything is read.
        result = device != nullptr ? m_device->SelectNetwork(*device)
                                   : (wrapper != nullptr ? wrapper->ResetLayerParameterStack() : 0);
    }
    // Has to follow the routing: the name is asked of whatever device the communication reaches at
    // this moment.
    BeginNetwork();
    CFileInfo fileInfo;
    CObjectDictionary dictionary;
    CDeviceCommissioning commissioning;
    if (result == 0 || !ReadDevice(device, fileInfo, dictionary, commissioning))
    {
        // A stop is no failure of the device; the run's end tells it.
        continueRun = 0;
        EndNetwork();
        // With a stop the routing's result is returned, so a device that was reached does not
        // count as failed; while the job still runs, the same exit is a failure.
        return IsRunning() ? 0 : result;
    }
    const std::atomic<int>* runFlag = GetRunFlag();
    // A failure here marks the export as failed but does not end it: continueRun stays set, the
    // values that were read are still written, and further devices follow.
    if (m_device->ReadObjectDictionary(this, &dictionary, *runFlag) == 0)
    {
        result = 0;
    }
    // A skeleton gets the main device's object list; an XDC source has its lists.
    if (device == nullptr && !IsXdcSource())
    {
        if (!IsRunning())
        {
            EndNetwork();
            return result;
        }
        // Must come before the writing steps, because WriteObjectDictionary looks up existing
        // elements and fails on an entry that has none.
        if (m_target->CreateObjectList(this, dictionary) == 0)
        {
            result = 0;
        }
    }
    using Step = CJobSteps::Step;
    const Step writing[] = {
        [&] {
            return device != nullptr ? m_target->WriteDeviceFileInfo(*device, fileInfo, runFlag)
                                     : m_target->WriteFileInfo(this, fileInfo, runFlag);
        },
        [&] {
            return device != nullptr ? m_target->WriteCommissioningOfDevice(*device, commissioning, runFlag)
                                     : m_target->WriteDeviceCommissioning(this, commissioning, runFlag);
        },
        [&] {
            return device != nullptr ? m_target->WriteDeviceObjectDictionary(this, *device, dictionary, runFlag)
                                     : m_target->WriteObjectDictionary(this, dictionary, runFlag);
        },
    };
    // Each write is tried; a failed one fails the export and the file is still stored.
    for (const Step& step : writing)
    {
        if (IsRunning() && step() == 0)
        {
            result = 0;
        }
    }
    EndNetwork();
    return result;
}

uint32_t CXdcParameterExport::Run()
{
    // InitializeApartment stands last, so it is called only when everything else is present, and
    // the UninitializeApartment at the end of this branch pairs with a successful call.
    if (m_device != nullptr && m_templateParameterFile && m_ownTarget && m_templateFile && InitializeApartment())
    {
        CParameterJobTools::NotifyStarted(*this);
        m_ownTarget = std::make_unique<CXdcParameterFile>();
        m_target = m_ownTarget.get();
        ClearProcessTexts();
        ResetProgress();
        InitReport(m_target);
        // The source reports too: a description that does not load names its cause, and an XDC
        // source is the document that is stored.
        m_templateParameterFile->SetReportHandling(m_report);

        const std::atomic<int>* runFlag = GetRunFlag();
        int result = 1;
        int continueRun = 1;
        // A source that does not load skips the whole block below, so nothing is stored. A stop
        // before loading does enter the block, where the run flag holds back the exports and the
        // storing.
        if (IsRunning() && m_templateParameterFile->Load(this, *m_templateFile, runFlag) == 0)
        {
            result = 0;
            continueRun = 0;
        }
        if (result != 0)
        {
            if (IsXdcSource())
            {
                // The loaded description is the document that is stored.
                m_target = static_cast<CXdcParameterFile*>(m_templateParameterFile.get());
            }
            else
            {
                m_target->LoadSkeleton(this);
            }
            FileSection::CDeviceInfo deviceInfo;
            if (IsRunning())
            {
                // From here on result is only lowered to 0 by later steps, so a failure in the
                // device information survives a successful export.
                result = m_templateParameterFile->ReadDeviceInfo(this, deviceInfo, runFlag);
                if (result != 0 && IsRunning())
                {
                    result = m_target->WriteDeviceInfo(this, deviceInfo, runFlag);
                }
            }
            if (IsRunning() && ExportMainDevice(continueRun) == 0)
            {
                result = 0;
            }
            uint32_t count = 0;
            if (IsRunning() && continueRun != 0 && m_templateParameterFile->GetDeviceCount(count) != 0)
            {
                for (uint32_t device = 0; device < count && IsRunning() && continueRun != 0; ++device)
                {
                    // One failed device does not end the loop unless it also cleared continueRun.
                    if (ExportDevice(device, continueRun) == 0)
                    {
                        result = 0;
                    }
                }
            }
            EndNetwork();
            if (m_device->GetCommunication() != nullptr)
            {
                // Takes the communication back to the main device, since the last further device
                // may have left a route selected.
                m_device->GetCommunication()->ResetLayerParameterStack();
            }
            // Depends on continueRun and not on result: a file with failed writes is stored, one
            // whose device could not be reached or read is not.
            if (IsRunning() && continueRun != 0 && m_target->StoreToPath(this, m_fileName, runFlag) == 0)
            {
                result = 0;
            }
        }
        CParameterJobTools::FinishRun(*this, result, !IsRunning());
        UninitializeApartment();
    }
    else
    {
        // Nothing was touched; the job still ends, as failed.
        SetFinished(0, 0);
    }
    // The source stays the job's; only the target is made afresh.
    m_ownTarget = std::make_unique<CXdcParameterFile>();
    // After a run from an XDC source m_target still points at that source, so it is turned back to
    // the new own target.
    m_target = m_ownTarget.get();
    m_callback = nullptr;
    m_runFlag = 0;
    return 0;
}
