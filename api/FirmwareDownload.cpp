/*
 * Prepares and carries out a firmware download on one device, in three calls that build on each
 * other. ReadNodeId stores the handle and the layer settings, ChooseMethod reads the device
 * through that handle and sets the method id, and Run hands model, handle, settings and method to
 * a manager made for that one run. Without the first two calls, Run works with handle 0 and the
 * standard method. An answer of 0 means failure; the error code is optional, and some failures
 * leave it untouched.
 */
#include "api/FirmwareDownload.h"

#include "api/FirmwareDownloadDlg.h"

#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_Device.h"
#include "core/command/KmxCommandIds.h"
#include "core/command/CommandRoot.h"
#include "core/command/ParameterSet.h"
#include "core/error/ErrorCodes.h"
#include "core/error/ErrorInfo.h"
#include "core/platform/DvxClock.h"
#include "core/platform/MessageService.h"
#include "firmware/download/CommFirmwareDownloadCommunication.h"
#include "firmware/download/FirmwareDownloadManager.h"
#include "firmware/download/FirmwareDownloadMethod.h"
#include "firmware/download/FirmwareDownloadMethodFactory.h"
#include "firmware/download/FirmwareDownloader.h"
#include "kmx/VirtualDeviceCommunicationModelBase.h"

namespace
{
constexpr uint16_t kProgramStateIndex = 0x2EC1;
constexpr uint8_t kProgramMissingSubIndex = 3;

void WriteErrorCode(uint32_t* errorCode, uint32_t code)
{
    if (errorCode != nullptr)
    {
        *errorCode = code;
    }
}

// The command's own error code, when it carries one.
void WriteCommandErrorCode(const CCommandRoot& command, uint32_t* errorCode)
{
    const CErrorInfo* error = command.GetResultErrorInfo();
    // A command without error info leaves the caller's code as it was; it is not reset to 0 here.
    if (error != nullptr)
    {
        WriteErrorCode(errorCode, error->GetErrorCode());
    }
}

// A four-byte object read that tells nothing of its failure.
bool ReadObject32(CVirtualDeviceCommunicationModelBase& model, uint32_t handle, uint16_t index, uint8_t subIndex,
                  uint32_t& value)
{
    CCommand_KMX_CanOpen command(KmxCommandId::CanOpen::kGetObject);
    const uint32_t size = sizeof(value);
    command.SetParameterData(0, &index, sizeof(index));
    command.SetParameterData(1, &subIndex, sizeof(subIndex));
    command.SetParameterData(2, &size, sizeof(size));
    if (!model.ExecuteCommand(&command, handle, 0))
    {
        return false;
    }
    // Return value 1 is the number of bytes read and return value 0 is the data. Both targets
    // start at 0, so nothing left from before can pass for an answer.
    uint32_t read = 0;
    command.GetReturnParameterData(1, &read, sizeof(read));
    value = 0;
    command.GetReturnParameterData(0, &value, sizeof(value));
    // Only a whole answer counts: fewer bytes are not the value asked for.
    return read == size;
}
}

CFirmwareDownload::CFirmwareDownload(CVirtualDeviceCommunicationModelBase* model, ManagerMaker makeManager)
    : m_model(model), m_makeManager(std::move(makeManager))
{
}

CFirmwareDownload::~CFirmwareDownload() = default;

int CFirmwareDownload::ReadNodeId(uint32_t handle, uint32_t* errorCode)
{
    // The handle is kept even when the read below fails, because ChooseMethod and Run address the
    // device through it.
    m_handle = handle;
    CErrorInfo error;
    uint8_t nodeId = 0;
    const bool read =
        m_model != nullptr && m_model->GetLayerParameter(Layer::Device, handle, "NodeId", &nodeId, 1, &error);
    m_nodeId = read ? nodeId : 0;
    // The set is added after a failed read too, with NodeId 0, so the entry exists in the settings
    // that Run passes on.
    auto settings = std::make_unique<CLayerParameterSet>();
    settings->SetLayer(Layer::Device);
    settings->AddEntry("NodeId", &m_nodeId, sizeof(m_nodeId));
    settings->SetValue("NodeId", &m_nodeId, sizeof(m_nodeId));
    m_layerParameters.AddLayerParameterSet(std::move(settings));
    if (!read)
    {
        if (error.GetErrorCode() == ErrorCode::kBadParameter)
        {
            WriteErrorCode(errorCode, ErrorCode::kBadAddressParameters);
        }
        return 0;
    }
    return 1;
}

int CFirmwareDownload::ReadDeviceVersion(CVirtualDeviceCommunicationModelBase* model, uint32_t handle,
                                         uint16_t& hardwareVersion, uint16_t& softwareVersion,
                                         uint16_t& applicationNumber, uint16_t& applicationVersion,
                                         uint32_t* errorCode)
{
    if (model == nullptr)
    {
        return 0;
    }
    CCommand_KMX_Device command(KmxCommandId::Device::kGetVersion);
    const bool ok = model->ExecuteCommand(&command, handle, 0);
    // The return values come hardware version first.
    uint16_t* outputs[] = {&hardwareVersion, &softwareVersion, &applicationNumber, &applicationVersion};
    // The outputs are cleared and fetched whether or not the command succeeded, so old numbers do
    // not survive a failure. With a null model the method has already returned and they are
    // untouched.
    for (int position = 0; position < 4; ++position)
    {
        *outputs[position] = 0;
        command.GetReturnParameterData(position, outputs[position], sizeof(uint16_t));
    }
    WriteCommandErrorCode(command, errorCode);
    return ok ? 1 : 0;
}

void CFirmwareDownload::ChooseMethod(uint32_t* errorCode)
{
    // The standard method is set first, so each early return below leaves it in force, even if an
    // earlier call had chosen recovery.
    m_methodId = kStandardDownload;
    uint16_t hardwareVersion = 0;
    uint16_t softwareVersion = 0;
    uint16_t applicationNumber = 0;
    uint16_t applicationVersion = 0;
    if (!ReadDeviceVersion(m_model, m_handle, hardwareVersion, softwareVersion, applicationNumber,
                           applicationVersion, errorCode))
    {
        return;
    }
    // Versions 5, 0, 0, 0 go on to the object read; 5, 1, 0, 0 or 0, 0, 0, 0 stay with the
    // standard method.
    if (hardwareVersion == 0 || softwareVersion != 0 || applicationNumber != 0 || applicationVersion != 0)
    {
        return;
    }
    uint32_t programMissing = 0;
    // The model cannot be null here, since ReadDeviceVersion would have answered 0. Just the low
    // word decides: 0x00000001 selects recovery, while 0x00010000 masks to 0 and keeps the
    // standard method. A failed or short read also keeps it, and its error is not reported.
    if (ReadObject32(*m_model, m_handle, kProgramStateIndex, kProgramMissingSubIndex, programMissing) &&
        (programMissing & 0xFFFF) != 0)
    {
        m_methodId = kRecoveryDownload;
    }
}

int CFirmwareDownload::Run(const CStdStr& firmwareFile, int showDialog, int showHistory, int showMessages,
                           uint32_t* errorCode)
{
    // An empty maker is tested first because calling an empty std::function throws. The manager is
    // owned by this call and goes away when it returns, so the download has to be over by then.
    std::unique_ptr<CFirmwareDownloadManager> manager = m_makeManager ? m_makeManager() : nullptr;
    // The cast yields null for a communication of another type as well as for a missing one; both
    // end in the return of 0 below.
    auto* communication =
        manager != nullptr ? dynamic_cast<CCommFirmwareDownloadCommunication*>(manager->GetCommunication()) : nullptr;
    CFirmwareDownloadMethodFactory* factory = manager != nullptr ? manager->GetMethodFactory() : nullptr;
    CFirmwareDownloader* downloader = manager != nullptr ? manager->GetDownloader() : nullptr;
    if (communication == nullptr || factory == nullptr || downloader == nullptr)
    {
        return 0;
    }
    communication->SetCommunicationModel(m_model);
    factory->SetCommunication(communication);
    communication->SetHandle(m_handle);
    communication->SetLayerParameterStack(m_layerParameters);
    if (!factory->SelectMethod(m_methodId))
    {
        return 0;
    }
    // The method chosen here stands: the downloader does not look for one of its own.
    downloader->SetAutoDetect(0);
    const int result =
        showDialog ? CFirmwareDownloadDlg::RunDownload(*manager, firmwareFile, showMessages, showHistory, errorCode)
                   : DownloadWithoutDialog(*manager, firmwareFile, showMessages, errorCode);
    CFirmwareDownloadMethod* method = factory->GetCurrentMethod();
    // The message is tied to a failed result and to showMessages, and the method itself reports
    // whether the device was left without a program.
    if (result == 0 && showMessages && method != nullptr && method->LeftDeviceWithoutProgram())
    {
        ShowMessage(0, "The device has no running program: the firmware download did not end.", CStdStr(),
                    "Download the firmware again to recover the device.");
    }
    return result;
}

// Blocks the calling thread until the download leaves the running state or the state cannot be
// read. It uses no members, so the manager must already have its communication and method set, as
// Run does.
int CFirmwareDownload::DownloadWithoutDialog(CFirmwareDownloadManager& manager, const CStdStr& firmwareFile,
                                             int showMessages, uint32_t* errorCode)
{
    CFirmwareDownloader* downloader = manager.GetDownloader();
    CFirmwareDownloadMethodFactory* factory = manager.GetMethodFactory();
    if (downloader == nullptr || factory == nullptr ||
        !downloader->CheckAndStartDownload(firmwareFile, showMessages, errorCode))
    {
        return 0;
    }
    int state = CFirmwareDownloadMethodFactory::kStateRunning;
    // The state is read before the sleep and tested after it, so a download that has already ended
    // still costs one pause of 10 ms.
    do
    {
        if (!factory->GetDownloadState(state))
        {
            return 0;
        }
        CDvxClock::Sleep(kPollMilliseconds);
    } while (state == CFirmwareDownloadMethodFactory::kStateRunning);
    if (state == CFirmwareDownloadMethodFactory::kStateSucceeded)
    {
        WriteErrorCode(errorCode, 0);
        return 1;
    }
    // The result is fetched for a failed download to learn its code. Other end states, or a result
    // that cannot be fetched, return 0 and leave the error code as the start left it.
    if (state == CFirmwareDownloadMethodFactory::kStateFailed)
    {
        int success = 0;
        uint32_t code = 0;
        if (factory->GetDownloadResult(success, code))
        {
            WriteErrorCode(errorCode, code);
            return success;
        }
    }
    return 0;
}
