// CVirtualCommandSet_DialogManager: runs the library's opening dialogs for the communication model.
// It gathers what a dialog offers from the KMX manager, runs the dialog modally on the calling
// thread through the UI host in place, and opens what the user chose through the KMX manager. It
// remembers the time-out that the open-device dialog last accepted and offers it to the next one.
// The model owns one, made by its set-up.
#pragma once

#include "api/DeviceSettings.h"
#include "core/error/ErrorInfo.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <vector>

class COpenNamedNodeDlg;
class CVirtualCommandSet_Manager;

class CVirtualCommandSet_DialogManager
{
public:
    CVirtualCommandSet_DialogManager() = default;
    virtual ~CVirtualCommandSet_DialogManager();

    // Each launcher answers the handle of the device opened, or 0. A cancelled dialog leaves the
    // error info untouched; a failed open leaves the KMX manager's error in it; a dialog the UI
    // host cannot run gives 0x10000001 "Internal error".

    // The open-device dialog over every combination of the named virtual devices that the KMX
    // manager knows, starting at the remembered time-out. The chosen baud rate and time-out are
    // applied to the new handle; when they are refused, the handle is closed again and the
    // refusal's error is given.
    uint32_t OpenDeviceDlg(CVirtualCommandSet_Manager* manager, const std::vector<CStdStr>& virtualDeviceNames,
                           CErrorInfo* errorInfo);
    // A drive or a PLC of the offered names on the open protocol stack handle (starting at
    // "KORA2" or "KORA2 P" when offered), with the node id chosen.
    uint32_t OpenDriveDlg(CVirtualCommandSet_Manager* manager, const CStdStr& virtualDeviceName,
                          const std::vector<CStdStr>& driveNames, uint32_t protocolStackHandle, CErrorInfo* errorInfo);
    uint32_t OpenPlcDlg(CVirtualCommandSet_Manager* manager, const CStdStr& virtualDeviceName,
                        const std::vector<CStdStr>& plcNames, uint32_t protocolStackHandle, CErrorInfo* errorInfo);
    // A device behind the gateway handle, whose CAN bit rate is then set to the one chosen. Only a
    // gateway reached over one of the serial protocol stacks has such devices: any other is
    // refused with 0x10000010 "Function not supported" and no dialog is shown.
    uint32_t OpenSubDeviceDlg(CVirtualCommandSet_Manager* manager, const CStdStr& virtualDeviceName,
                              uint32_t gatewayHandle, CErrorInfo* errorInfo);

    // Sets the CAN bit rate of the gateway (KMX "SetGatewaySetting"): the text is hexadecimal
    // after "0x", else decimal; a text that is no number is refused with 0x1000000C "Bad
    // parameter" and nothing is sent. The error info gets the command's error, or none.
    bool SetGatewayBitRate(CVirtualCommandSet_Manager* manager, uint32_t gatewayHandle, const CStdStr& bitRate,
                           CErrorInfo* errorInfo);

private:
    // One entry per combination of the virtual devices, and one for each level without names
    // below it; false without a KMX manager.
    static bool BuildSelection(CVirtualCommandSet_Manager* manager, const std::vector<CStdStr>& virtualDeviceNames,
                               std::vector<CDeviceSettings>* selection);
    static uint32_t OpenNamedNode(COpenNamedNodeDlg& dialog, CVirtualCommandSet_Manager* manager,
                                  const CStdStr& virtualDeviceName, const std::vector<CStdStr>& names,
                                  const CStdStr& startName, uint32_t protocolStackHandle, CErrorInfo* errorInfo);

    // Milliseconds; 0 until an open-device dialog ended with OK.
    uint64_t m_rememberedTimeout = 0;
};
