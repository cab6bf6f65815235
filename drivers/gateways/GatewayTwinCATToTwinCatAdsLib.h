// CGatewayTwinCATToTwinCatAdsLib: the interface-to-driver gateway of the TwinCAT interface. Its
// port names are the ADS routes of the route handling; "writeTwinCatFrame" and "readTwinCatFrame"
// make one ADS request each (index group 0xF302, index offset from the command's index and
// subindex, the command's address as AMS port) through the ADS driver handle. As no ADS library is
// loaded, every request fails with its code.
//
// The target AMS NetId of the requests is kTargetNetId, a constant of the build; the AMS port of
// the preset target, kTargetPort, is replaced by each command's address.
#pragma once

#include "drivers/gateways/GatewayIToDrvOf.h"
#include "drivers/handles/DvxTwinCatHndl.h"
#include "drivers/ports/TwinCatAdsHandling.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGatewayTwinCATToTwinCatAdsLib : public CGatewayIToDrvOf<CTwinCatAdsHandling>
{
public:
    static constexpr uint32_t kDefaultTimeout = 500;
    static constexpr std::array<uint8_t, 6> kTargetNetId = {0, 0, 0, 0, 0, 0};
    static constexpr uint16_t kTargetPort = 0;
    static constexpr const char* kAdapterName = "ETH0";
    // The largest frame one command may ask for.
    static constexpr uint32_t kMaxFrameLength = 65536;

    CGatewayTwinCATToTwinCatAdsLib();

    // A new gateway with this one's settings, no route handling and a fresh handle.
    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;

    // Adds the route names of the handling; true when there was one.
    bool ReadPortNames() override;
    // Lets the handling add its next route; true when it is there with a name (the name given
    // is not used).
    bool AddRoute(const CStdStr& name) override;
    // Removes the first route of that name; always false.
    bool RemoveRoute(const CStdStr& name) override;
    bool OpenPort(const CStdStr& portName, CErrorInfo* errorInfo) override;
    bool ClosePort(CErrorInfo* errorInfo) override;
    bool ResetPort(CErrorInfo* errorInfo) override;
    // Without regard to case.
    bool IsPortName(const CStdStr& name) override;
    // False without route handling; 0x10000001 for an absent list.
    bool GetPortNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo) override;
    bool SetPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo) override;
    bool GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo) override;

    // The command handlers: a length of 0 makes no request and fails without a code; a failed
    // request sets 0x26000001 or 0x26000002. A write returns lengthWritten 0; a read returns the
    // count the request reported and all the bytes asked for (those not read are 0).
    bool WriteFrame(CCommandRoot& command);
    bool ReadFrame(CCommandRoot& command);

    CDvxTwinCatHndl& GetHandle() { return m_handle; }

private:
    // A frame command under the gateway lock: its address, index offset and length read from the
    // command (a missing input counts as 0); the transfer runs for a length of 1 to
    // kMaxFrameLength (longer: 0x1000000C, 0: fails without a code); then the result goes to
    // the command, the answer step sets its return parameters and the lock is released.
    template <class TTransfer, class TAnswer>
    bool RunFrameCommand(CCommandRoot& command, TTransfer transfer, TAnswer answer);

    CDvxTwinCatHndl m_handle;
};
