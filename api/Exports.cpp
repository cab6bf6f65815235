// The C interface of the library: each export finds the communication model of the application
// object (the two opening exports create it), calls one operation of the model or of its KMX
// manager with an error info of its own and copies the error code out. The four exports that open
// and close hold the open/close lock from start to end and delete the model when nothing is open
// any more; the others keep the model they found alive until they return. No export lets an
// exception through.
#include "api/Tarvex.h"

#include "api/CommunicationModel.h"
#include "api/FirmwareDownload.h"
#include "api/ProtocolStackSettings.h"
#include "core/platform/ModuleVersion.h"
#include "api/TarvexApp.h"
#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/KmxCommandIds.h"
#include "core/command/LayerParameterStack.h"
#include "core/command/ParameterBase.h"
#include "core/command/ParameterInfo.h"
#include "core/error/ErrorCodes.h"
#include "core/error/ErrorHandling.h"
#include "core/platform/DvxScanScope.h"
#include "core/platform/DvxSingleLock.h"
#include "core/log/Log.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterExportImportFactory.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/TarvexParameterExportImportManager.h"
#include "firmware/DeviceApplicationAdjustment.h"
#include "firmware/download/TarvexFirmwareDownloadManager.h"
#include "protocol/ProtocolStackManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace
{
constexpr const char* kVirtualDevice = "DRIVE 3";
// The largest object write taken: 65536 segments of 255 bytes (about 16 MB), more than any
// object of the device families holds and hours of transfer on a serial line.
constexpr uint32_t kLargestObjectWrite = 65536 * 255;
// A read's count up to this is taken as the size of the caller's buffer, which the read fills: the
// bytes the device sent, zeros after them. A larger count only bounds what may come: the bytes
// read are written and nothing after them, so that a count of 2 or 4 GiB touches nothing of the
// caller's beyond the object and costs no more than a count of the object's size.
constexpr uint32_t kLargestZeroFilledCount = 64 * 1024;

// The node ids a route can address, by its protocol stack: a CANopen node is 1 to 127; over the
// serial protocol 0 is the device at the end of the line and 1 to 127 a CANopen node reached
// through it. Any other route takes what the one-byte setting holds.
struct SNodeIdRange
{
    const char* stackName;
    uint32_t lowest;
    uint32_t highest;
};
constexpr SNodeIdRange kNodeIdRanges[] = {{"CANopen", 1, 127}, {"ZELTO SERIAL V2", 0, 127}};
constexpr SNodeIdRange kOneByteNodeIds = {"", 0, 0xFF};

// The library's module file as the version functions know it.
constexpr const char* kModuleFileName = sizeof(void*) == 8 ? "Tarvex64.dll" : "Tarvex.dll";

void WriteErrorCode(DWORD* pErrorCode, uint32_t code)
{
    if (pErrorCode != nullptr)
    {
        *pErrorCode = code;
    }
}

// Refuses a call's arguments before any layer is asked: the code for the caller, the reason as an
// Error line.
BOOL Refuse(DWORD* pErrorCode, uint32_t code, const CStdStr& reason)
{
    Log(LogTypeError, CUserDefinedMessageLevel("Exports"), reason);
    WriteErrorCode(pErrorCode, code);
    return BOOL(0);
}

// KMX handles are 32-bit; a value beyond that names no handle.
uint32_t ToKmxHandle(HANDLE handle)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    return value <= UINT32_MAX ? static_cast<uint32_t>(value) : 0;
}

HANDLE ToHandle(uint32_t handle)
{
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
}

// Runs the body of an export; an exception from below fails the export with 0x10000001.
template <class TResult, class TBody>
TResult Guarded(DWORD* pErrorCode, TResult failure, TBody body)
{
    try
    {
        return body();
    }
    catch (...)
    {
        WriteErrorCode(pErrorCode, ErrorCode::kInternal);
        return failure;
    }
}

// The frame of the exports that need a model that an open made: without one, 0x10000003 and
// FALSE. The model stays alive for the call even when a close on another thread lets go of it.
template <class TBody>
BOOL OnExistingModel(DWORD* pErrorCode, TBody body)
{
    return Guarded(pErrorCode, BOOL(0), [&] {
        const std::shared_ptr<CCommunicationModel> model = GetTarvexApp().GetExistingCommunicationModel();
        if (!model)
        {
            WriteErrorCode(pErrorCode, ErrorCode::kHandleNotValid);
            return BOOL(0);
        }
        return body(*model);
    });
}

// The frame of the four opening and closing exports: the open/close lock for the whole call, the
// body with the model (or none), then the deletion of the model when nothing is open in it. A call
// that asks nobody lists the system's adapters and devices once (a scan scope): the lists of every
// stack's interfaces are then built from one look. The dialog's lists are the user's to refresh.
template <class TResult, class TBody>
TResult OpenOrClose(DWORD* pErrorCode, TResult failure, bool createModel, TBody body, bool interactive = false)
{
    return Guarded(pErrorCode, failure, [&] {
        CDvxSingleLock lock(&GetOpenCloseLock(), true);
        std::optional<CDvxScanScope> scanScope;
        if (!interactive)
        {
            scanScope.emplace();
        }
        CTarvexApp& application = GetTarvexApp();
        std::shared_ptr<CCommunicationModel> model =
            createModel ? application.GetCommunicationModel() : application.GetExistingCommunicationModel();
        const TResult result = body(model.get());
        if (model)
        {
            if (model->IsEmpty())
            {
                // The model goes: its port-update workers all end at once, not one per stack.
                CProtocolStackManager::RequestStopOfWorkers(model->GetInstanceKey());
            }
            application.DeleteCommunicationModelWhenEmpty();
        }
        // The model goes with the last owner, before the lock is released unless a call on
        // another thread still uses it.
        model.reset();
        return result;
    });
}

// The range of node ids of the handle's route; a handle without a route gets the widest, and
// fails when the node id is set.
const SNodeIdRange& NodeIdRangeOf(CVirtualCommandSet_Manager& manager, uint32_t handle)
{
    CStdStr stackName;
    if (manager.GetProtocolStackName(handle, &stackName, nullptr))
    {
        for (const SNodeIdRange& range : kNodeIdRanges)
        {
            if (stackName == range.stackName)
            {
                return range;
            }
        }
    }
    return kOneByteNodeIds;
}

// Copies the text with its terminating zero when it is not empty and shorter than the buffer.
bool CopyDriverText(const CStdStr& text, char* buffer, WORD size)
{
    if (text.empty() || text.size() >= size)
    {
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// Writes the command's result code when it carries a result error info.
void WriteCommandErrorCode(const CCommandRoot& command, DWORD* pErrorCode)
{
    uint32_t code = 0;
    if (pErrorCode != nullptr && command.GetErrorCode(&code))
    {
        *pErrorCode = code;
    }
}

// A command of the calling thread, built from the catalogue at its first use and made fresh
// after each use: outcome, time-out, trace flag, layer parameter stack and every return value as
// the catalogue builds them, so that nothing of one call reaches the next. Its inputs need no
// freshening: every call writes each of them whole before the command runs. A call made while
// the thread's command is in use (from inside a call) builds one of its own; a command left holding
// a large value is let go, so that a thread keeps no large buffer.
class CThreadCommand
{
public:
    explicit CThreadCommand(uint32_t commandId) : m_commandId(commandId) {}

    template <class TBody>
    BOOL Run(TBody body)
    {
        if (m_inUse)
        {
            CCommand_KMX_CanOpen own(m_commandId);
            return body(own);
        }
        if (m_command == nullptr)
        {
            m_command = std::make_unique<CCommand_KMX_CanOpen>(m_commandId);
        }
        m_inUse = true;
        const SRelease release{*this};
        return body(*m_command);
    }

private:
    // The value size above which the command is not kept for the next call.
    static constexpr uint32_t kLargestKeptValue = 4096;

    struct SRelease
    {
        CThreadCommand& owner;
        ~SRelease()
        {
            owner.m_inUse = false;
            if (!MakeFresh(*owner.m_command))
            {
                owner.m_command.reset();
            }
        }
    };

    // Makes the command fresh for its next call; false when it held a large value.
    static bool MakeFresh(CCommandRoot& command)
    {
        command.ResetStatus();
        command.SetTimeout(CCommandRoot::kNoTimeout);
        command.SetTraceFlag(1);
        command.SetJournalingFlag(1);
        CLayerParameterStack& stack = *command.GetLayerParameterStack();
        if (!stack.IsEmpty() || stack.GetLockOwner() != 0)
        {
            stack.AssignStack(CLayerParameterStack());
        }
        bool kept = true;
        const CParameterInfo& info = *command.GetParameterInfo();
        for (size_t position = 0; position < info.GetParameterCount(); ++position)
        {
            kept = kept && info.GetParameter(position)->GetValueLength() <= kLargestKeptValue;
        }
        for (size_t position = 0; position < info.GetReturnParameterCount(); ++position)
        {
            CParameterBase& parameter = *info.GetReturnParameter(position);
            kept = kept && parameter.GetValueLength() <= kLargestKeptValue;
            parameter.AllocValue();
        }
        return kept;
    }

    const uint32_t m_commandId;
    std::unique_ptr<CCommand_KMX_CanOpen> m_command;
    bool m_inUse = false;
};

// The thread's command of the id. Kept out of line, so that a call looks up the thread's storage
// once and holds the reference, instead of looking it up again after each call it makes.
template <uint32_t TCommandId>
[[gnu::noinline]] CThreadCommand& ThreadCommand()
{
    thread_local CThreadCommand command(TCommandId);
    return command;
}

BOOL ExecuteGetObject(CCommunicationModel& model, uint32_t handle, WORD objectIndex, BYTE objectSubIndex, void* pData,
                      DWORD nbOfBytesToRead, DWORD* pNbOfBytesRead, DWORD* pErrorCode)
{
    return ThreadCommand<KmxCommandId::CanOpen::kGetObject>().Run([&](CCommand_KMX_CanOpen& command) {
        const uint16_t index = objectIndex;
        const uint8_t subIndex = objectSubIndex;
        const uint32_t count = nbOfBytesToRead;
        command.SetParameterData(0, &index, sizeof(index));
        command.SetParameterData(1, &subIndex, sizeof(subIndex));
        command.SetParameterData(2, &count, sizeof(count));
        const BOOL result = model.ExecuteCommand(&command, handle, 0) ? 1 : 0;
        uint32_t read = 0;
        command.GetReturnParameterData(1, &read, sizeof(read));
        // Never more than the caller asked for, nor than the data the layers below handed up,
        // whatever they counted.
        read = std::min({read, count, command.GetReturnParameterLength(0)});
        if (pData != nullptr && count != 0)
        {
            auto* bytes = static_cast<uint8_t*>(pData);
            if (read != 0)
            {
                command.GetReturnParameterData(0, bytes, read);
            }
            if (count <= kLargestZeroFilledCount && read < count)
            {
                std::memset(bytes + read, 0, count - read);
            }
        }
        if (pNbOfBytesRead != nullptr)
        {
            *pNbOfBytesRead = read;
        }
        WriteCommandErrorCode(command, pErrorCode);
        return result;
    });
}

BOOL ExecuteSetObject(CCommunicationModel& model, uint32_t handle, WORD objectIndex, BYTE objectSubIndex,
                      const void* pData, DWORD nbOfBytesToWrite, DWORD* pNbOfBytesWritten, DWORD* pErrorCode)
{
    return ThreadCommand<KmxCommandId::CanOpen::kSetObject>().Run([&](CCommand_KMX_CanOpen& command) {
        const uint16_t index = objectIndex;
        const uint8_t subIndex = objectSubIndex;
        const uint32_t count = nbOfBytesToWrite;
        command.SetParameterData(0, &index, sizeof(index));
        command.SetParameterData(1, &subIndex, sizeof(subIndex));
        command.SetParameterData(2, pData, count);
        command.SetParameterData(3, &count, sizeof(count));
        const BOOL result = model.ExecuteCommand(&command, handle, 0) ? 1 : 0;
        if (pNbOfBytesWritten != nullptr)
        {
            uint32_t written = 0;
            command.GetReturnParameterData(0, &written, sizeof(written));
            *pNbOfBytesWritten = written;
        }
        WriteCommandErrorCode(command, pErrorCode);
        return result;
    });
}

// One parameter job on the open handle, run by a manager on the caller's stack: the job the
// device's family has for the file, then its result. A family the product does not know, or a
// part of the manager that is missing, fails with 0x10000001; a job that gives no result with
// 0x10000030.
template <class TRun>
BOOL RunParameterJob(CCommunicationModel& model, HANDLE keyHandle, BOOL showMessages, DWORD* pErrorCode,
                     const char* jobName, TRun run)
{
    CTarvexApplicationAdjustment adjustment;
    const CLayerParameterStack layerParameters;
    CTarvexParameterExportImportManager manager;
    const uint32_t handle = ToKmxHandle(keyHandle);
    CStdStr deviceName;
    CErrorInfo nameError;
    CExportImportCommunicationWrapper* wrapper = manager.GetCommunicationWrapper();
    CParameterExportImportFactory* factory = manager.GetFactory();
    CParameterExportImportReportHandling* report = manager.GetReportHandling();
    if (!model.GetDeviceName(handle, &deviceName, &nameError) || wrapper == nullptr || factory == nullptr ||
        report == nullptr)
    {
        WriteErrorCode(pErrorCode, ErrorCode::kInternal);
        return BOOL(0);
    }
    wrapper->SetCommunicationModel(&model);
    wrapper->SetHandle(handle);
    wrapper->SetBaseLayerParameterStack(layerParameters);
    factory->SetApplicationAdjustment(&adjustment);
    if (!manager.SetDeviceFamily(deviceName, ""))
    {
        Log(LogTypeError, CUserDefinedMessageLevel("Parameter"),
            CStdStr().Format("%s: the device family \"%s\" has no parameter files", jobName, deviceName.c_str()));
        WriteErrorCode(pErrorCode, ErrorCode::kInternal);
        return BOOL(0);
    }
    report->SetRenderingKind(CParameterExportImportReportHandling::kRenderingText);
    manager.SetWording(CParameterExportImportManager::kWordingUploadDownload);
    run(manager, *factory);
    int success = 0;
    uint32_t code = 0;
    if (!factory->GetProcessResult(&success, &code))
    {
        WriteErrorCode(pErrorCode, ErrorCode::kUnknownParameterExportImportFailure);
        return BOOL(0);
    }
    if (success)
    {
        return BOOL(1);
    }
    WriteErrorCode(pErrorCode, code);
    if (showMessages)
    {
        report->ShowReport();
    }
    return BOOL(0);
}

// A text argument of a host: none is the empty text.
CStdStr TextArgument(const char* text)
{
    return text != nullptr ? CStdStr(text) : CStdStr();
}
}

extern "C" {

HANDLE KMX2_OpenDevice(char* deviceName, char* protocolStackName, char* interfaceName, char* portName,
                       DWORD* pErrorCode)
{
    return OpenOrClose(pErrorCode, HANDLE(nullptr), true, [&](CCommunicationModel* model) {
        if (model == nullptr)
        {
            WriteErrorCode(pErrorCode, ErrorCode::kInternal);
            return HANDLE(nullptr);
        }
        CErrorInfo errorInfo;
        uint32_t handle = 0;
        if (!model->OpenDevice(kVirtualDevice, CStdStr(deviceName), CStdStr(protocolStackName),
                               CStdStr(interfaceName), CStdStr(portName), &handle, &errorInfo))
        {
            WriteErrorCode(pErrorCode, errorInfo.GetErrorCode());
            return HANDLE(nullptr);
        }
        return ToHandle(handle);
    });
}

HANDLE KMX2_OpenDeviceDlg(DWORD* pErrorCode)
{
    return OpenOrClose(pErrorCode, HANDLE(nullptr), true, [&](CCommunicationModel* model) {
        if (model == nullptr)
        {
            WriteErrorCode(pErrorCode, ErrorCode::kInternal);
            return HANDLE(nullptr);
        }
        CErrorInfo errorInfo;
        uint32_t handle = 0;
        if (!model->OpenDeviceDlg({CStdStr(kVirtualDevice)}, &handle, &errorInfo))
        {
            WriteErrorCode(pErrorCode, errorInfo.GetErrorCode());
            return HANDLE(nullptr);
        }
        return ToHandle(handle);
    }, true);
}

BOOL KMX2_CloseDevice(HANDLE keyHandle, DWORD* pErrorCode)
{
    return OpenOrClose(pErrorCode, BOOL(0), false, [&](CCommunicationModel* model) {
        if (model == nullptr)
        {
            WriteErrorCode(pErrorCode, ErrorCode::kHandleNotValid);
            return BOOL(0);
        }
        CErrorInfo errorInfo;
        if (!model->CloseDevice(ToKmxHandle(keyHandle), &errorInfo))
        {
            WriteErrorCode(pErrorCode, errorInfo.GetErrorCode());
            return BOOL(0);
        }
        return BOOL(1);
    });
}

BOOL KMX2_CloseAllDevices(DWORD* pErrorCode)
{
    return OpenOrClose(pErrorCode, BOOL(0), false, [&](CCommunicationModel* model) {
        if (model == nullptr)
        {
            return BOOL(1);
        }
        CErrorInfo errorInfo;
        if (!model->CloseAllDevices(&errorInfo))
        {
            WriteErrorCode(pErrorCode, errorInfo.GetErrorCode());
            return BOOL(0);
        }
        return BOOL(1);
    });
}

BOOL KMX2_SetProtocolStackSettings(HANDLE keyHandle, DWORD baudrate, DWORD timeout, DWORD* pErrorCode)
{
    return OnExistingModel(pErrorCode, [&](CCommunicationModel& model) {
        CErrorInfo errorInfo;
        if (!CProtocolStackSettings::CheckTimeout(timeout, &errorInfo))
        {
            WriteErrorCode(pErrorCode, errorInfo.GetErrorCode());
            return BOOL(0);
        }
        const bool result = model.SetProtocolStackSettings(ToKmxHandle(keyHandle), baudrate, timeout, false,
                                                            &errorInfo);
        WriteErrorCode(pErrorCode, errorInfo.GetErrorCode());
        return result ? BOOL(1) : BOOL(0);
    });
}

BOOL KMX2_GetProtocolStackSettings(HANDLE keyHandle, DWORD* pBaudrate, DWORD* pTimeout, DWORD* pErrorCode)
{
    return OnExistingModel(pErrorCode, [&](CCommunicationModel& model) {
        CErrorInfo errorInfo;
        // The layers below write both values; a null out pointer of the host just does not get its.
        uint32_t baudrate = 0;
        uint32_t timeout = 0;
        const bool result = model.GetProtocolStackSettings(ToKmxHandle(keyHandle), &baudrate, &timeout, &errorInfo);
        if (pBaudrate != nullptr)
        {
            *pBaudrate = baudrate;
        }
        if (pTimeout != nullptr)
        {
            *pTimeout = timeout;
        }
        WriteErrorCode(pErrorCode, errorInfo.GetErrorCode());
        return result ? BOOL(1) : BOOL(0);
    });
}

BOOL KMX2_SetNodeId(HANDLE keyHandle, DWORD nodeId, DWORD* pErrorCode)
{
    return OnExistingModel(pErrorCode, [&](CCommunicationModel& model) {
        CErrorInfo errorInfo;
        CVirtualCommandSet_Manager* manager = model.GetManager();
        if (manager == nullptr)
        {
            WriteErrorCode(pErrorCode, 0);
            return BOOL(0);
        }
        // A node id the route cannot address is refused, not cut to another node's.
        const SNodeIdRange& range = NodeIdRangeOf(*manager, ToKmxHandle(keyHandle));
        if (nodeId < range.lowest || nodeId > range.highest)
        {
            return Refuse(pErrorCode, ErrorCode::kBadParameter,
                          CStdStr().Format("KMX2_SetNodeId: node id %u is refused: the route addresses %u to %u",
                                           static_cast<unsigned>(nodeId), range.lowest, range.highest));
        }
        const auto node = static_cast<uint8_t>(nodeId);
        if (!manager->SetLayerParameter(3, ToKmxHandle(keyHandle), "NodeId", &node, sizeof(node), &errorInfo))
        {
            WriteErrorCode(pErrorCode, errorInfo.GetErrorCode());
            return BOOL(0);
        }
        return BOOL(1);
    });
}

BOOL KMX2_GetDriverInfo(char* pLibraryName, WORD maxNameSize, char* pLibraryVersion, WORD maxVersionSize,
                        DWORD* pErrorCode)
{
    return Guarded(pErrorCode, BOOL(0), [&] {
        if (pLibraryName == nullptr || pLibraryVersion == nullptr)
        {
            WriteErrorCode(pErrorCode, ErrorCode::kNullPointer);
            return BOOL(0);
        }
        WriteErrorCode(pErrorCode, 0);
        BOOL result = 1;
        // Both texts are tried, whatever the first gives.
        if (!CopyDriverText(GetModuleProductName(kModuleFileName), pLibraryName, maxNameSize))
        {
            WriteErrorCode(pErrorCode, ErrorCode::kBadParameter);
            result = 0;
        }
        if (!CopyDriverText(GetModuleFileVersion(kModuleFileName), pLibraryVersion, maxVersionSize))
        {
            WriteErrorCode(pErrorCode, ErrorCode::kBadParameter);
            result = 0;
        }
        return result;
    });
}

BOOL KMX2_GetErrorInfo(HANDLE /*reserved*/, DWORD errorCode, char* pErrorInfo, WORD maxErrorInfoSize)
{
    return Guarded(nullptr, BOOL(0), [&] {
        CStdStr text;
        const bool found = CErrorHandling::GetErrorTextWithRegisterFallback(errorCode, &text);
        if (pErrorInfo == nullptr || text.size() >= maxErrorInfoSize)
        {
            return BOOL(0);
        }
        std::memcpy(pErrorInfo, text.c_str(), text.size() + 1);
        return found ? BOOL(1) : BOOL(0);
    });
}

BOOL KMX2_GetObject(HANDLE keyHandle, WORD objectIndex, BYTE objectSubIndex, void* pData, DWORD nbOfBytesToRead,
                    DWORD* pNbOfBytesRead, DWORD* pErrorCode)
{
    return OnExistingModel(pErrorCode, [&](CCommunicationModel& model) {
        // Bytes to read without a place for them: refused before the device is asked, instead of
        // reading them and dropping them.
        if (pData == nullptr && nbOfBytesToRead != 0)
        {
            return Refuse(pErrorCode, ErrorCode::kNullPointer,
                          CStdStr().Format("KMX2_GetObject: no data buffer for the %u bytes to read",
                                           static_cast<unsigned>(nbOfBytesToRead)));
        }
        return ExecuteGetObject(model, ToKmxHandle(keyHandle), objectIndex, objectSubIndex, pData, nbOfBytesToRead,
                                pNbOfBytesRead, pErrorCode);
    });
}

BOOL KMX2_SetObject(HANDLE keyHandle, WORD objectIndex, BYTE objectSubIndex, void* pData, DWORD nbOfBytesToWrite,
                    DWORD* pNbOfBytesWritten, DWORD* pErrorCode)
{
    return OnExistingModel(pErrorCode, [&](CCommunicationModel& model) {
        // Bytes to write without the bytes: refused before the device is asked, instead of
        // writing that many zeros.
        if (pData == nullptr && nbOfBytesToWrite != 0)
        {
            return Refuse(pErrorCode, ErrorCode::kNullPointer,
                          CStdStr().Format("KMX2_SetObject: no data for the %u bytes to write",
                                           static_cast<unsigned>(nbOfBytesToWrite)));
        }
        // A write of no bytes would write a zero-filled field, and a count beyond any segmented
        // transfer would be copied from the host's buffer before the device could refuse it.
        if (nbOfBytesToWrite == 0 || nbOfBytesToWrite > kLargestObjectWrite)
        {
            return Refuse(pErrorCode, ErrorCode::kBadParameter,
                          CStdStr().Format("KMX2_SetObject: %u bytes to write are refused: a write takes 1 to %u",
                                           static_cast<unsigned>(nbOfBytesToWrite), kLargestObjectWrite));
        }
        return ExecuteSetObject(model, ToKmxHandle(keyHandle), objectIndex, objectSubIndex, pData, nbOfBytesToWrite,
                                pNbOfBytesWritten, pErrorCode);
    });
}

BOOL KMX2_ParameterUpload(HANDLE keyHandle, char* pPackageFileName, char* pParameterFileName, char* pAuthor,
                          char* pDescription, BOOL showProgressDialog, BOOL showMessages, DWORD* pErrorCode)
{
    return OnExistingModel(pErrorCode, [&](CCommunicationModel& model) {
        if (pParameterFileName == nullptr)
        {
            WriteErrorCode(pErrorCode, ErrorCode::kNullPointer);
            return BOOL(0);
        }
        return RunParameterJob(model, keyHandle, showMessages, pErrorCode, "Parameter upload",
                               [&](CParameterExportImportManager& manager, CParameterExportImportFactory& factory) {
                                   factory.SetFileAuthor(TextArgument(pAuthor));
                                   factory.SetFileDescription(TextArgument(pDescription));
                                   factory.SetFirmwarePackagePath(TextArgument(pPackageFileName));
                                   manager.RunExport(pParameterFileName, showProgressDialog, showMessages);
                               });
    });
}

BOOL KMX2_ParameterDownload(HANDLE keyHandle, char* pParameterFileName, BOOL showProgressDialog, BOOL showMessages,
                            DWORD* pErrorCode)
{
    return OnExistingModel(pErrorCode, [&](CCommunicationModel& model) {
        if (pParameterFileName == nullptr)
        {
            WriteErrorCode(pErrorCode, ErrorCode::kNullPointer);
            return BOOL(0);
        }
        return RunParameterJob(model, keyHandle, showMessages, pErrorCode, "Parameter download",
                               [&](CParameterExportImportManager& manager, CParameterExportImportFactory&) {
                                   manager.RunImport(pParameterFileName, showProgressDialog, showMessages);
                               });
    });
}

BOOL KMX2_FirmwareDownload(HANDLE keyHandle, char* pFirmwareFileName, BOOL showDialog, BOOL showHistory,
                           DWORD showMessages, DWORD* pErrorCode)
{
    return OnExistingModel(pErrorCode, [&](CCommunicationModel& model) {
        CFirmwareDownload download(&model, [] { return std::make_unique<CTarvexFirmwareDownloadManager>(); });
        if (!download.ReadNodeId(ToKmxHandle(keyHandle), pErrorCode))
        {
            return BOOL(0);
        }
        download.ChooseMethod(pErrorCode);
        return BOOL(download.Run(TextArgument(pFirmwareFileName), showDialog, showHistory, showMessages != 0 ? 1 : 0,
                                 pErrorCode) != 0);
    });
}
}
