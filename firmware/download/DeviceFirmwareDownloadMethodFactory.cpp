/*
 * Decides which download methods may run over the current connection and fills the factory with
 * the device-level ones. IsMethodSupported collects the method id, protocol stack and interface
 * name, lets the static IsSupportedOver judge them and passes the verdict to ReportSupport. A
 * missing id or stack name counts as unsupported.
 */
#include "firmware/download/DeviceFirmwareDownloadMethodFactory.h"

#include "firmware/download/DeviceInitialFirmwareDownloadMethod.h"
#include "firmware/download/DeviceRecoveryFirmwareDownloadMethod.h"
#include "firmware/download/DeviceStandardFirmwareDownloadMethod.h"

namespace
{
constexpr const char* kSerialStack = "ZELTO SERIAL V2";
constexpr const char* kCanOpenStack = "CANopen";
constexpr const char* kUsb = "USB";
constexpr const char* kRs232 = "RS232";
} // namespace

CDeviceFirmwareDownloadMethodFactory::CDeviceFirmwareDownloadMethodFactory()
{
    // Virtual dispatch stops at this class during construction, so a derived factory's
    // CreateMethods does not run from here.
    CDeviceFirmwareDownloadMethodFactory::CreateMethods();
}

bool CDeviceFirmwareDownloadMethodFactory::IsSupportedOver(const CStdStr& protocolStack,
                                                           const CStdStr& interfaceName, bool interfaceKnown,
                                                           int methodId)
{
    const bool programDownload = methodId == kStandardMethodId || methodId == kRecoveryMethodId;
    if (protocolStack == kSerialStack)
    {
        // The serial stack needs the interface to choose a method, so an unknown one refuses them
        // all. CANopen never looks at it: id 2 passes with the interface unknown, id 7 fails.
        if (!interfaceKnown)
        {
            return false;
        }
        if (interfaceName == kUsb)
        {
            return programDownload;
        }
        return interfaceName == kRs232 && methodId == kInitialMethodId;
    }
    return protocolStack == kCanOpenStack && programDownload;
}

int CDeviceFirmwareDownloadMethodFactory::IsMethodSupported(const CStdStr&, int showMessages)
{
    int id = 0;
    CStdStr stack;
    int supported = 0;
    if (GetCurrentMethodId(id) && GetProtocolStackName(stack))
    {
        CStdStr interfaceName;
        const bool interfaceKnown = GetInterfaceName(interfaceName) != 0;
        supported = IsSupportedOver(stack, interfaceName, interfaceKnown, id) ? 1 : 0;
    }
    return ReportSupport(supported, showMessages);
}

int CDeviceFirmwareDownloadMethodFactory::CreateMethods()
{
    // Emptied first, so a repeated call does not list the methods twice.
    ClearMethods();
    int added = AddMethod(std::make_unique<CDeviceStandardFirmwareDownloadMethod>());
    // The &= does not short-circuit: after a failed add the remaining methods are still added.
    added &= AddMethod(std::make_unique<CDeviceRecoveryFirmwareDownloadMethod>());
    added &= AddMethod(std::make_unique<CDeviceInitialFirmwareDownloadMethod>());
    return added;
}
