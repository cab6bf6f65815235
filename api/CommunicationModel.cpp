/*
 * Builds the KMX manager and the dialog manager and runs the dialogs that work on them. InitModel
 * has to come first: it makes the KMX manager, registers the port and the CAN interfaces of the
 * virtual device, then makes the dialog manager. The open dialogs go through Launch, which checks
 * for both managers and turns a zero handle into false. The searches need no dialog manager: each
 * builds its dialog on the stack, runs it modally on the user interface host and reads the results
 * from it before it goes out of scope.
 */
#include "api/CommunicationModel.h"

#include "api/SearchCommunicationDlg.h"
#include "api/SearchCommunicationWholeCanIdRangeDlg.h"
#include "api/SearchSubCommunicationDlg.h"
#include "api/VirtualCommandSet_DialogManager.h"
#include "api/ui/UiHost.h"
#include "interface/UsbDeviceIdList.h"
#include "kmx/VirtualDeviceBase.h"

#include <new>

namespace
{
constexpr const char* kVirtualDevice = "DRIVE 3";
constexpr const char* kDevice = "PRAX2";

// The product id of the maker's USB device.
constexpr unsigned int kUsbProductId = 0x7E01;

// The HID port of the maker's USB device: "HID VID_xxxx&PID_7E01".
CStdStr UsbPortName()
{
    CStdStr name;
    // Each id is padded with zeros to four upper-case hex digits, so an id of 0x1A would read
    // 001A.
    name.Format("HID VID_%04X&PID_%04X", static_cast<unsigned int>(kMakerUsbVendorId), kUsbProductId);
    return name;
}

// The CAN interfaces whose ports all register "CANopen", in the order they register.
constexpr const char* kCanInterfaces[] = {"IXXAT", "Kvaser", "NI", "Vector"};

// Runs the search dialog from the handle over the names; the handle open at its end goes to
// foundHandle, and the answer is whether a setting passed the test command.
bool RunSearch(CSearchCommunicationDlg& dialog, CVirtualCommandSet_Manager* manager, uint32_t handle,
               const CCommandRoot& testCommand, const CStdStr& text, const SSearchNames& names, int option,
               uint32_t* foundHandle)
{
    dialog.Setup(manager, handle, testCommand, text, option);
    dialog.SetSearchSetting(names.virtualDeviceName, names.deviceName, names.stackName, names.interfaceName,
                            names.portName);
    // The results are read only once the modal run is over. The handle is written out even when
    // nothing was found, so foundHandle must point somewhere and the caller has to look at it on
    // false too.
    GetUiHost().RunModal(dialog);
    *foundHandle = dialog.GetResultHandle();
    return dialog.GetFound() != 0;
}
}

CCommunicationModel::~CCommunicationModel()
{
    m_dialogManager.reset();
    m_manager.reset();
}

bool CCommunicationModel::InitModel()
{
    // False does not mean an unchanged model: when only a default registration failed, the new KMX
    // manager is already in place beside the old dialog manager.
    if (!CreateManagerAndDefaults())
    {
        return false;
    }
    m_dialogManager.reset();
    m_dialogManager.reset(new (std::nothrow) CVirtualCommandSet_DialogManager());
    return true;
}

bool CCommunicationModel::CreateManagerAndDefaults()
{
    // The old manager goes before the new one is made, so that two managers with the same instance
    // key do not exist side by side.
    m_manager.reset();
    m_manager.reset(new (std::nothrow) CVirtualCommandSet_Manager(GetInstanceKey()));
    if (!m_manager)
    {
        return false;
    }
    bool registered = m_manager->AddDevicePort(kVirtualDevice, kDevice, "ZELTO SERIAL V2", "USB", UsbPortName(),
                                               nullptr);
    for (const char* interfaceName : kCanInterfaces)
    {
        // The call stands left of the && so that it runs after an earlier failure too. If Kvaser
        // fails, NI and Vector are still registered and the answer stays false; with the operands
        // swapped they would be skipped.
        registered = m_manager->AddDeviceInterface(kVirtualDevice, kDevice, "CANopen", interfaceName, nullptr) &&
                     registered;
    }
    // Beside the defaults, every device that "DRIVE 3" supports, with every protocol stack of it,
    // so that a host can open any of them by its names. Its outcome does not touch the defaults'.
    CVirtualDeviceBase* virtualDevice = nullptr;
    if (m_manager->FindVirtualDevice(kVirtualDevice, &virtualDevice))
    {
        virtualDevice->InitSupportedDevices(nullptr);
    }
    return registered;
}

bool CCommunicationModel::Launch(
    uint32_t* handle,
    const std::function<uint32_t(CVirtualCommandSet_DialogManager&, CVirtualCommandSet_Manager*)>& launch)
{
    // Either manager can be absent, before InitModel or after an allocation that gave null. The
    // out handle is checked before the launch as well, so that no dialog opens a device whose
    // handle could not be handed back.
    if (!m_manager || !m_dialogManager || handle == nullptr)
    {
        return false;
    }
    const uint32_t opened = launch(*m_dialogManager, m_manager.get());
    // Zero stands for no opened device; the caller's handle then keeps its old value.
    if (opened == 0)
    {
        return false;
    }
    *handle = opened;
    return true;
}

bool CCommunicationModel::OpenDeviceDlg(const std::vector<CStdStr>& virtualDeviceNames, uint32_t* handle,
                                        CErrorInfo* errorInfo)
{
    // Capturing by reference holds because Launch calls the lambda before it returns and keeps no
    // copy of it.
    return Launch(handle, [&](CVirtualCommandSet_DialogManager& dialogs, CVirtualCommandSet_Manager* manager) {
        return dialogs.OpenDeviceDlg(manager, virtualDeviceNames, errorInfo);
    });
}

bool CCommunicationModel::OpenDriveDlg(const CStdStr& virtualDeviceName, const std::vector<CStdStr>& driveNames,
                                       uint32_t protocolStackHandle, uint32_t* handle, CErrorInfo* errorInfo)
{
    return Launch(handle, [&](CVirtualCommandSet_DialogManager& dialogs, CVirtualCommandSet_Manager* manager) {
        return dialogs.OpenDriveDlg(manager, virtualDeviceName, driveNames, protocolStackHandle, errorInfo);
    });
}

bool CCommunicationModel::OpenPlcDlg(const CStdStr& virtualDeviceName, const std::vector<CStdStr>& plcNames,
                                     uint32_t protocolStackHandle, uint32_t* handle, CErrorInfo* errorInfo)
{
    return Launch(handle, [&](CVirtualCommandSet_DialogManager& dialogs, CVirtualCommandSet_Manager* manager) {
        return dialogs.OpenPlcDlg(manager, virtualDeviceName, plcNames, protocolStackHandle, errorInfo);
    });
}

bool CCommunicationModel::OpenSubDeviceDlg(const CStdStr& virtualDeviceName, uint32_t gatewayHandle,
                                           uint32_t* handle, CErrorInfo* errorInfo)
{
    return Launch(handle, [&](CVirtualCommandSet_DialogManager& dialogs, CVirtualCommandSet_Manager* manager) {
        return dialogs.OpenSubDeviceDlg(manager, virtualDeviceName, gatewayHandle, errorInfo);
    });
}

int32_t CCommunicationModel::GetInstanceKey() const
{
    // In a 64-bit build the upper half of the address is dropped: 0x000001F2A0000010 gives
    // 0xA0000010, which is a negative key as int32_t.
    return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)));
}

bool CCommunicationModel::RunSearchCommunicationDlg(uint32_t handle, const CCommandRoot& testCommand,
                                                    const CStdStr& text, const SSearchNames& names, int option,
                                                    uint32_t* foundHandle)
{
    CSearchCommunicationDlg dialog;
    return RunSearch(dialog, m_manager.get(), handle, testCommand, text, names, option, foundHandle);
}

bool CCommunicationModel::RunSearchWholeCanIdRangeDlg(uint32_t handle, const CCommandRoot& testCommand,
                                                      const CStdStr& text, const SSearchNames& names, int option,
                                                      uint32_t* foundHandle, uint16_t* nodeId)
{
    CSearchCommunicationWholeCanIdRangeDlg dialog;
    // The node id is written whether or not a setting was found, so it counts only together with
    // true.
    const bool found = RunSearch(dialog, m_manager.get(), handle, testCommand, text, names, option, foundHandle);
    *nodeId = dialog.GetNodeId();
    return found;
}

bool CCommunicationModel::RunSearchSubCommunicationDlg(uint32_t gatewayHandle, const CStdStr& text, int option,
                                                       uint8_t* nodeId, CStdStr* deviceName)
{
    CSearchSubCommunicationDlg dialog;
    dialog.Setup(m_manager.get(), gatewayHandle, text, option);
    GetUiHost().RunModal(dialog);
    // Nothing found leaves both outputs as the caller had them, unlike the two searches above.
    if (dialog.GetFound() == 0)
    {
        return false;
    }
    *deviceName = dialog.GetFoundDeviceName();
    // A device can be found without its name being known yet. The dialog then reads the name
    // itself, and the outcome of that read does not change the answer.
    if (deviceName->empty())
    {
        dialog.ReadDeviceName(deviceName);
    }
    *nodeId = dialog.GetNodeId();
    return true;
}
