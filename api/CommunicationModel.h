// CCommunicationModel: the communication model the library's exports work with. Its set-up creates
// the KMX manager with the model's own instance key (the low 32 bits of its address, so every new
// model gets new handle registries), registers the default combinations of the virtual device
// "DRIVE 3" and every device that "DRIVE 3" supports, and creates the dialog manager of the open
// dialogs. The application object owns it from the first open until nothing is open any more.
#pragma once

#include "firmware/DeviceCommunicationModel.h"

#include <cstdint>
#include <functional>
#include <vector>

// The base that the library entry adds between the firmware download's layer and its own; it adds
// nothing to it.
class CCommunicationModelBase : public CDeviceCommunicationModel
{
};

class CCommunicationModel : public CCommunicationModelBase
{
public:
    CCommunicationModel() = default;
    // Deletes the dialog manager, then the KMX manager, without closing open handles first; the
    // bases then find no manager to close them with.
    ~CCommunicationModel() override;

    // CreateManagerAndDefaults, then a new, empty dialog manager; false (and the dialog manager as
    // it was) when the set-up failed.
    bool InitModel();
    // Replaces the KMX manager by a new one with the instance key and registers the five default
    // combinations, all of them even when one fails, then the devices of "DRIVE 3"; true only when
    // all five defaults succeeded. False without any manager when it cannot be made.
    virtual bool CreateManagerAndDefaults();

    // The open dialogs of the dialog manager: true when the dialog opened a device, whose handle
    // goes to the out handle. False without KMX manager, dialog manager or out handle.
    // The open-device dialog over the named virtual devices.
    bool OpenDeviceDlg(const std::vector<CStdStr>& virtualDeviceNames, uint32_t* handle, CErrorInfo* errorInfo);
    // A drive or a PLC of the names given on the open protocol stack handle.
    bool OpenDriveDlg(const CStdStr& virtualDeviceName, const std::vector<CStdStr>& driveNames,
                      uint32_t protocolStackHandle, uint32_t* handle, CErrorInfo* errorInfo);
    bool OpenPlcDlg(const CStdStr& virtualDeviceName, const std::vector<CStdStr>& plcNames,
                    uint32_t protocolStackHandle, uint32_t* handle, CErrorInfo* errorInfo);
    // A device behind the gateway handle.
    bool OpenSubDeviceDlg(const CStdStr& virtualDeviceName, uint32_t gatewayHandle, uint32_t* handle,
                          CErrorInfo* errorInfo);

    // The low 32 bits of the model's address.
    int32_t GetInstanceKey() const;

protected:
    // The search dialogs, run by the user interface host in place.
    bool RunSearchCommunicationDlg(uint32_t handle, const CCommandRoot& testCommand, const CStdStr& text,
                                   const SSearchNames& names, int option, uint32_t* foundHandle) override;
    bool RunSearchWholeCanIdRangeDlg(uint32_t handle, const CCommandRoot& testCommand, const CStdStr& text,
                                     const SSearchNames& names, int option, uint32_t* foundHandle,
                                     uint16_t* nodeId) override;
    bool RunSearchSubCommunicationDlg(uint32_t gatewayHandle, const CStdStr& text, int option, uint8_t* nodeId,
                                      CStdStr* deviceName) override;

private:
    // Runs the launcher with the KMX manager and the dialog manager, when there are both and an
    // out handle, and hands its handle out.
    bool Launch(uint32_t* handle,
                const std::function<uint32_t(CVirtualCommandSet_DialogManager&, CVirtualCommandSet_Manager*)>& launch);
};
