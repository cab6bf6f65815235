/*
 * Loads a parameter file into a dictionary, brings the values to the connected device's version
 * and writes them into that device. Run only fills in the steps and the shared import frame calls
 * them; Download does the work and calls ConvertToDeviceVersion between reading the file and
 * changing the device. The steps share the held device and the file object. The device has to be
 * set before the run, because Download uses it without a null test. The run flag is read again
 * between the stages, so a stop skips what has not begun.
 */
#include "exportimport/engine/jobs/JdcParameterImport.h"

#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterDataConverterQueue.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/VersionRecord.h"
#include "exportimport/engine/exceptions/ParameterSafeStateHandler.h"
#include "exportimport/engine/jobs/ParameterImportFrame.h"
#include "exportimport/engine/jobs/ParameterJobTools.h"
#include "exportimport/formats/profile/JdcParameterFile.h"
#include "parameters/model/ParameterDictionary.h"

namespace
{
constexpr const char* kConversionFailure = "Failed Converting  Parameters!";
}

CJdcParameterImport::CJdcParameterImport() : m_file(std::make_unique<CJdcParameterFile>())
{
    // The qualified name states what the language does anyway: inside a constructor a virtual call
    // reaches this class's version, not that of a class derived from it.
    CJdcParameterImport::AddClassTag();
}

CJdcParameterImport::~CJdcParameterImport()
{
    // Called here and not left to a base destructor, because by then m_file and this class's
    // overrides no longer exist for a run that is still using them.
    Stop();
}

void CJdcParameterImport::AddClassTag()
{
    m_classTags = "-CJdcParameterImport" + m_classTags;
}

int CJdcParameterImport::PrepareStart()
{
    return 1;
}

int CJdcParameterImport::SetParameterDevice(CParameterDevice* device)
{
    return CParameterJobTools::KeepDeviceOfKind(m_device, device, "CPraxParameterDevice");
}

int CJdcParameterImport::GetFileType(CStdStr& description, CStdStr& extension)
{
    return m_file->GetFileType(description, extension);
}

int CJdcParameterImport::RestoreDefaultParameters(int showMessages)
{
    return CParameterImportFrame::RestoreDefaultParametersWithMessage(*this, m_device, showMessages);
}

int CJdcParameterImport::OnThreadStart()
{
    return CParameterJobTools::NotifyStarted(*this);
}

int CJdcParameterImport::OnThreadEnd()
{
    return CParameterJobTools::NotifyFinished(*this);
}

uint32_t CJdcParameterImport::Run()
{
    CParameterImportFrame::SSteps steps;
    steps.ready = m_device != nullptr && m_file != nullptr;
    steps.clearMessages = true;
    steps.resultMessage = true;
    // The frame calls this before the report is prepared and again after the run, so no step may
    // keep a pointer to the file object across those points.
    steps.recreateFile = [this] { m_file = std::make_unique<CJdcParameterFile>(); };
    // Reads m_file when the frame calls it, not when the lambda is made; the report therefore
    // reaches the fresh file object.
    steps.initReport = [this] {
        CParameterImportFrame::PrepareDeviceReport(*this, m_fileName, m_device, m_file.get());
    };
    steps.download = [this] { return Download(); };
    CParameterImportFrame::Run(*this, steps);
    // The outcome travels through the job's final state, which the frame sets; this value is the
    // same for success and failure.
    return 0;
}

bool CJdcParameterImport::Download()
{
    const std::atomic<int>* runFlag = GetRunFlag();
    CParameterDictionary dictionary;
    SVersionRecord fileVersion;
    if (*runFlag != 0)
    {
        const bool loaded = m_file->LoadFromPath(this, m_fileName, runFlag) != 0;
        // A load that a stop ended leaves the download successful so far.
        if (*runFlag != 0 && (!loaded || !m_file->ReadParameterValues(dictionary) ||
                              !m_file->ReadVersions(&fileVersion.softwareVersion, &fileVersion.hardwareVersion,
                                                    &fileVersion.applicationNumber, &fileVersion.applicationVersion)))
        {
            return false;
        }
    }
    // Conversion comes before the safe-state handler and the restore, so a version problem ends
    // the job while the device still has its own parameters.
    if (*runFlag != 0 && !ConvertToDeviceVersion(dictionary, fileVersion))
    {
        return false;
    }
    CParameterSafeStateHandler* handler = m_device->GetSafeStateHandler();
    int proceed = 1;
    if (handler != nullptr && handler->PrepareDownload(&dictionary, proceed) == 0)
    {
        return false;
    }
    // A stop up to here leaves the device without restore or write. The true does not count as an
    // import, since the frame reads the run flag itself.
    if (*runFlag == 0)
    {
        return true;
    }
    const bool restored = m_device->RestoreDefaultParameters(this, 0) != 0;
    // The handler is asked only after a successful restore; a device without a handler counts as
    // disabled.
    const bool disabled = restored && (handler == nullptr || handler->ForceDisableState(&dictionary, 0) != 0);
    if (!disabled)
    {
        // Nothing was written: the restored defaults must not become the stored set.
        return false;
    }
    const bool written = m_device->WriteParameters(this, &dictionary, *runFlag) != 0;
    // The store is called whatever the write answered, but both must succeed: a failed write with
    // a working store still gives false.
    const bool stored = m_device->Store() != 0;
    return written && stored;
}

bool CJdcParameterImport::ConvertToDeviceVersion(CParameterDictionary& dictionary, const SVersionRecord& fileVersion)
{
    CExportImportCommunicationWrapper* wrapper = m_device->GetCommunication();
    SVersionRecord deviceVersion;
    if (wrapper == nullptr ||
        wrapper->GetDeviceVersions(&deviceVersion.softwareVersion, &deviceVersion.hardwareVersion,
                                   &deviceVersion.applicationNumber, &deviceVersion.applicationVersion, nullptr) == 0)
    {
        m_device->ReportObjectError(CParameterDevice::kObjectErrorConverting, kConversionFailure);
        return false;
    }
    CParameterDataConverterQueue queue;
    // Having no converter queue is not an error: the values go to the device as the file holds
    // them.
    if (!m_device->FindConverterQueue(fileVersion, deviceVersion, queue))
    {
        return true;
    }
    if (m_report != nullptr)
    {
        m_report->SetNetworkVersions(fileVersion.softwareVersion, deviceVersion.softwareVersion);
    }
    // All converters work on the same dictionary, so each one sees the result of those before it
    // and the queue's order matters. A failure midway leaves the dictionary partly converted,
    // which is harmless to the device because Download returns before using it.
    for (CParameterDataConverter* converter : queue.m_converters)
    {
        if (!converter->Convert(&dictionary, queue.m_direction))
        {
            m_device->ReportObjectError(CParameterDevice::kObjectErrorConverting, kConversionFailure);
            return false;
        }
    }
    return true;
}
