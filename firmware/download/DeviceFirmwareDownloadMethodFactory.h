// CDeviceFirmwareDownloadMethodFactory: the method factory of the device level. It lists the
// standard, recovery and initial methods and supports a method by protocol stack and interface:
// "ZELTO SERIAL V2" over "USB" the standard and recovery methods, over "RS232" the initial one;
// "CANopen" the standard and recovery methods over any interface.
#pragma once

#include "firmware/download/FirmwareDownloadMethodFactory.h"

class CDeviceFirmwareDownloadMethodFactory : public CFirmwareDownloadMethodFactory
{
public:
    static constexpr int kStandardMethodId = 1;
    static constexpr int kRecoveryMethodId = 2;
    static constexpr int kInitialMethodId = 7;

    // Lists the device-level methods.
    CDeviceFirmwareDownloadMethodFactory();

    int IsMethodSupported(const CStdStr& packagePath, int showMessages) override;
    // Standard, recovery and initial, in this order; 1 when all three were added.
    int CreateMethods() override;

    // The rule itself: whether the method id may run over the stack and interface names.
    static bool IsSupportedOver(const CStdStr& protocolStack, const CStdStr& interfaceName, bool interfaceKnown,
                                int methodId);
};
