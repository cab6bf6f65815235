/*
 * Runs four modal opening dialogs and turns what the user chose into calls on the command set
 * manager, which does the actual opening. The open-device path first flattens the manager's names
 * into a list of settings; the drive and PLC paths share one routine that opens on an existing
 * protocol stack; the sub-device path first checks the gateway's stack and afterwards sets its bit
 * rate. Each path ends in a device handle, where 0 means that nothing was left open. The only
 * state kept between calls is the time-out last accepted in the open-device dialog.
 */
#include "api/VirtualCommandSet_DialogManager.h"

#include "api/OpenDeviceDlg.h"
#include "api/OpenDriveDlg.h"
#include "api/OpenPlcDlg.h"
#include "api/OpenSubDeviceDlg.h"
#include "api/ProtocolStackSettings.h"
#include "api/ui/UiHost.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "core/text/DvxDataConversion.h"
#include "kmx/Command_KMX_Gateway.h"
#include "kmx/VirtualCommandSet_Manager.h"

#include <algorithm>

namespace
{
// The layer number passed to SetLayerParameter together with the parameter name "NodeId" when a
// drive or PLC has been opened.
constexpr int kNodeIdLayer = 3;

// The gateways whose devices the sub-device dialog reaches: those over a serial protocol stack.
constexpr const char* kSubDeviceGatewayStacks[] = {"ZELTO_RS232", "ZELTO SERIAL V2"};

// The names of a level: none when the manager cannot tell.
template <class TAsk> std::vector<CStdStr> NamesOf(TAsk ask)
{
    std::vector<CStdStr> names;
    // The query may have filled part of the list before it failed. Clearing it makes a failure
    // look the same as a level without names, so callers only have to test for empty.
    if (!ask(&names))
    {
        names.clear();
    }
    return names;
}

// Runs the dialog modally: true when it ended with OK. A dialog that the host could not run at
// all (a host refuses one asked for from inside another's loop) gives 0x10000001 "Internal error".
bool RunToOk(CDialogViewModel& dialog, CErrorInfo* errorInfo)
{
    const int result = GetUiHost().RunModal(dialog);
    // Only a result of 0 writes an error. Any other result that is not OK, such as a cancel,
    // returns false with the error info untouched, so the caller can tell the two apart.
    if (result == 0 && errorInfo != nullptr)
    {
        errorInfo->SetError(ErrorCode::kInternal);
    }
    return result == CDialogViewModel::kResultOk;
}
}

CVirtualCommandSet_DialogManager::~CVirtualCommandSet_DialogManager() = default;

// Walks virtual device, device, protocol stack, interface and port as nested loops and adds one
// entry per path. A level without names still adds one entry, with the deeper names empty, so the
// dialog can offer the part that is known. For example, one device with two stacks of one
// interface each, the first with three ports and the second with none, gives 3 + 1 = 4 entries.
// Queries pass no error info, so a failed one leaves no error behind for a dialog that still runs.
bool CVirtualCommandSet_DialogManager::BuildSelection(CVirtualCommandSet_Manager* manager,
                                                      const std::vector<CStdStr>& virtualDeviceNames,
                                                      std::vector<CDeviceSettings>* selection)
{
    if (manager == nullptr)
    {
        return false;
    }
    // Returns a reference into the vector. The next call may reallocate the storage, so the
    // reference must be used up before another entry is added.
    const auto add = [selection](const CStdStr& virtualDevice, const CStdStr& device, const CStdStr& stack,
                                 const CStdStr& interfaceName, const CStdStr& port) -> CDeviceSettings& {
        selection->emplace_back();
        selection->back().SetNames(virtualDevice, device, stack, interfaceName, port);
        return selection->back();
    };
    for (const CStdStr& virtualDevice : virtualDeviceNames)
    {
        const std::vector<CStdStr> devices = NamesOf(
            [&](std::vector<CStdStr>* names) { return manager->GetDeviceNameSelection(virtualDevice, names, nullptr); });
        if (devices.empty())
        {
            add(virtualDevice, "", "", "", "");
        }
        for (const CStdStr& device : devices)
        {
            const std::vector<CStdStr> stacks = NamesOf([&](std::vector<CStdStr>* names) {
                return manager->GetProtocolStackNameSelection(virtualDevice, device, names, nullptr);
            });
            if (stacks.empty())
            {
                add(virtualDevice, device, "", "", "");
            }
            for (const CStdStr& stack : stacks)
            {
                const std::vector<CStdStr> interfaces = NamesOf([&](std::vector<CStdStr>* names) {
                    return manager->GetInterfaceNameSelection(virtualDevice, device, stack, names, nullptr);
                });
                if (interfaces.empty())
                {
                    add(virtualDevice, device, stack, "", "");
                }
                for (const CStdStr& interfaceName : interfaces)
                {
                    const std::vector<CStdStr> ports = NamesOf([&](std::vector<CStdStr>* names) {
                        return manager->GetPortNameSelection(virtualDevice, device, stack, interfaceName, names,
                                                             nullptr);
                    });
                    if (ports.empty())
                    {
                        add(virtualDevice, device, stack, interfaceName, "");
                    }
                    for (const CStdStr& port : ports)
                    {
                        // Both start at 0 because the result of the settings query is not tested;
                        // the zeros give the defaults a defined value if the query writes nothing.
                        uint32_t baudrate = 0;
                        uint32_t timeout = 0;
                        manager->GetInterfaceSettings(virtualDevice, device, stack, interfaceName, &baudrate,
                                                      &timeout, nullptr);
                        CDeviceSettings& entry = add(virtualDevice, device, stack, interfaceName, port);
                        entry.GetDefaultSettings() = CProtocolStackSettings(baudrate, timeout);
                        std::vector<int32_t> baudrates;
                        if (manager->GetBaudrateSelection(virtualDevice, device, stack, interfaceName, port,
                                                          &baudrates, nullptr))
                        {
                            for (int32_t rate : baudrates)
                            {
                                // Only the rate matters in these entries, so their time-out is 0;
                                // the default time-out sits in the default settings above.
                                entry.AddBaudrate(CProtocolStackSettings(static_cast<uint32_t>(rate), 0));
                            }
                        }
                    }
                }
            }
        }
    }
    return true;
}

uint32_t CVirtualCommandSet_DialogManager::OpenDeviceDlg(CVirtualCommandSet_Manager* manager,
                                                         const std::vector<CStdStr>& virtualDeviceNames,
                                                         CErrorInfo* errorInfo)
{
    std::vector<CDeviceSettings> selection;
    // This also covers a null manager, which is why the calls on it further down need no check of
    // their own.
    if (!BuildSelection(manager, virtualDeviceNames, &selection))
    {
        return 0;
    }
    COpenDeviceDlg dialog;
    // The empty names and the 0 request no particular starting choice; only the time-out is
    // carried over from an earlier dialog.
    dialog.SetSelection(selection, virtualDeviceNames, "", "", "", "", 0, m_rememberedTimeout);
    if (!RunToOk(dialog, errorInfo))
    {
        return 0;
    }
    // The time-out the exports refuse is refused here too, before anything is opened.
    if (!CProtocolStackSettings::CheckTimeout(dialog.GetTimeout(), errorInfo))
    {
        return 0;
    }
    // Stored before the open is tried, so a time-out that passed the check is offered again even
    // if the open or the settings then fail. A cancelled dialog or a refused time-out keeps the
    // former value.
    m_rememberedTimeout = dialog.GetTimeout();
    const uint32_t handle = manager->OpenDevice(
        dialog.GetChosenName(EDeviceLevel::VirtualDevice), dialog.GetChosenName(EDeviceLevel::Device),
        dialog.GetChosenName(EDeviceLevel::ProtocolStack), dialog.GetChosenName(EDeviceLevel::Interface),
        dialog.GetChosenName(EDeviceLevel::Port), errorInfo);
    if (handle == 0)
    {
        return 0;
    }
    // Both fit 32 bits: the rates and default time-outs come from the manager, and the time-out
    // edit takes no more.
    const auto baudrate = static_cast<uint32_t>(dialog.GetBaudrate());
    const auto timeout = static_cast<uint32_t>(m_rememberedTimeout);
    if (!manager->SetProtocolStackSettings(handle, baudrate, timeout, true, errorInfo))
    {
        // Closed without error info so that the reason for the refusal, already in errorInfo, is
        // not replaced by the outcome of the close.
        manager->CloseDevice(handle, nullptr);
        return 0;
    }
    return handle;
}

// The common part of the drive and PLC dialogs: the caller supplies the dialog object, the names
// and the preferred start name. The node id is set after the open because it is addressed to the
// new handle.
uint32_t CVirtualCommandSet_DialogManager::OpenNamedNode(COpenNamedNodeDlg& dialog,
                                                         CVirtualCommandSet_Manager* manager,
                                                         const CStdStr& virtualDeviceName,
                                                         const std::vector<CStdStr>& names, const CStdStr& startName,
                                                         uint32_t protocolStackHandle, CErrorInfo* errorInfo)
{
    if (manager == nullptr)
    {
        return 0;
    }
    dialog.SetNameSelection(names);
    dialog.SetStartName(startName);
    if (!RunToOk(dialog, errorInfo))
    {
        return 0;
    }
    const uint32_t handle =
        manager->OpenDeviceOnProtocolStack(virtualDeviceName, dialog.GetChosenName(), protocolStackHandle, errorInfo);
    if (handle == 0)
    {
        return 0;
    }
    // The parameter is handed over as a single byte, so the value is narrowed first and the size
    // passed is 1.
    const auto nodeId = static_cast<uint8_t>(dialog.GetNodeId());
    manager->SetLayerParameter(kNodeIdLayer, handle, "NodeId", &nodeId, sizeof(nodeId), errorInfo);
    return handle;
}

uint32_t CVirtualCommandSet_DialogManager::OpenDriveDlg(CVirtualCommandSet_Manager* manager,
                                                        const CStdStr& virtualDeviceName,
                                                        const std::vector<CStdStr>& driveNames,
                                                        uint32_t protocolStackHandle, CErrorInfo* errorInfo)
{
    COpenDriveDlg dialog;
    return OpenNamedNode(dialog, manager, virtualDeviceName, driveNames, "KORA2", protocolStackHandle, errorInfo);
}

uint32_t CVirtualCommandSet_DialogManager::OpenPlcDlg(CVirtualCommandSet_Manager* manager,
                                                      const CStdStr& virtualDeviceName,
                                                      const std::vector<CStdStr>& plcNames,
                                                      uint32_t protocolStackHandle, CErrorInfo* errorInfo)
{
    COpenPlcDlg dialog;
    return OpenNamedNode(dialog, manager, virtualDeviceName, plcNames, "KORA2 P", protocolStackHandle, errorInfo);
}

uint32_t CVirtualCommandSet_DialogManager::OpenSubDeviceDlg(CVirtualCommandSet_Manager* manager,
                                                            const CStdStr& virtualDeviceName, uint32_t gatewayHandle,
                                                            CErrorInfo* errorInfo)
{
    if (manager == nullptr)
    {
        return 0;
    }
    CStdStr gatewayStack;
    // The stack is checked before the dialog is built, so an unsuitable gateway is refused without
    // asking the user anything. A gateway on "CANopen", for instance, matches neither listed name
    // and gets the not-supported error.
    if (!manager->GetProtocolStackName(gatewayHandle, &gatewayStack, errorInfo))
    {
        return 0;
    }
    if (std::none_of(std::begin(kSubDeviceGatewayStacks), std::end(kSubDeviceGatewayStacks),
                     [&gatewayStack](const char* stack) { return gatewayStack == stack; }))
    {
        if (errorInfo != nullptr)
        {
            errorInfo->SetError(ErrorCode::kFunctionNotSupported);
        }
        return 0;
    }
    COpenSubDeviceDlg dialog;
    // These choices are fixed here and not asked from the manager. The rates are texts in bit/s
    // and are converted to numbers only when they are sent.
    dialog.SetSelection({"CANopen"}, {"KORA4", "KORA2", "KORA"},
                        {"1000000", "800000", "500000", "250000", "125000", "50000", "20000"});
    if (!RunToOk(dialog, errorInfo))
    {
        return 0;
    }
    const CStdStr& device = dialog.GetChosenDevice();
    const CStdStr& stack = dialog.GetChosenProtocolStack();
    const CStdStr& bitRate = dialog.GetChosenBitRate();
    // An OK with a list left unchosen ends like a cancel: 0, and no error is set.
    if (device.empty() || stack.empty() || bitRate.empty())
    {
        return 0;
    }
    const uint32_t handle = manager->OpenSubDevice(virtualDeviceName, device, stack, gatewayHandle, errorInfo);
    if (handle == 0)
    {
        return 0;
    }
    // Sent to the gateway's handle, not the new one, and only after the open succeeded, so a
    // failed open leaves the gateway's bit rate as it was.
    SetGatewayBitRate(manager, gatewayHandle, bitRate, errorInfo);
    return handle;
}

bool CVirtualCommandSet_DialogManager::SetGatewayBitRate(CVirtualCommandSet_Manager* manager, uint32_t gatewayHandle,
                                                         const CStdStr& bitRate, CErrorInfo* errorInfo)
{
    CCommand_KMX_Gateway command(KmxCommandId::Gateway::kSetGatewaySetting);
    if (manager == nullptr)
    {
        return false;
    }
    uint32_t value = 0;
    // Converted before anything is sent: "500000" becomes the number 500000 and goes out as the
    // command's parameter 0, four bytes long.
    if (!CDvxDataConversion().TextToUInt32(bitRate, &value))
    {
        if (errorInfo != nullptr)
        {
            errorInfo->SetError(ErrorCode::kBadParameter);
        }
        return false;
    }
    command.SetParameterData(0, &value, sizeof(value));
    const bool result = manager->ExecuteCommand(&command, gatewayHandle, 0);
    if (errorInfo != nullptr)
    {
        // The error is read from the command itself, whether or not it succeeded. Without one, an
        // empty error info is assigned, which also wipes any error the caller's object held
        // before.
        const CErrorInfo* commandError = command.GetResultErrorInfo();
        *errorInfo = commandError != nullptr ? *commandError : CErrorInfo();
    }
    return result;
}
