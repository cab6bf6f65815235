// CGatewayDriveToKora: the KMX-to-DCS gateway that turns the KMX commands of a drive into
// object-dictionary traffic, CAN frames and NMT services of a Kora device. Its dispatcher holds
// the Kora drive table (129 ids, rows of Kora2CommandTable.h); the Kora Drive 2 gateway hands it
// every command it does not serve itself. A clone starts on the segment way again.
#pragma once

#include "family_gateways/DcsDispatchingGateway.h"
#include "family_gateways/kora/GatewayKMXtoKora.h"

#include <cstdint>
#include <memory>
#include <span>

class CCommandRoot;
class CDeviceCommandSetManager;
class CLayerManagerBase;

class CGatewayDriveToKora : public TDcsDispatchingGateway<CGatewayKMXtoKora, CGatewayDriveToKora>
{
public:
    // The name the trace lines around DispatchCommand carry.
    static constexpr const char* kTraceClassName = "CGatewayDriveToKora";
    using Row = SKora2Row<CGatewayDriveToKora>;

    // The family base, then the producer (layer 4, "GatewayDriveToKora").
    CGatewayDriveToKora();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;

    // Takes the gateway lock for the command's owner, runs the row of its id and releases the
    // lock; an id without a row answers 0 and leaves the command Idle.
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    // The table in ascending id order.
    static std::span<const Row> Rows();

    // The handlers of the Kora table that the Kora2 table does not share.
    // Every byte must be written, else 0x10000001.
    int SetObject(CCommandRoot& command, const SKora2Call& call);
    // "load" to 0x1011 sub 1 with the protocol-stack time-out at 1000 ms, put back afterwards.
    int Restore(CCommandRoot& command, const SKora2Call& call);
    // The LSS services do not reach the bus: 0x10000010 "Function not supported".
    int SendLSSFrame(CCommandRoot& command, const SKora2Call& call);
    int ReadLSSFrame(CCommandRoot& command, const SKora2Call& call);
    int SetControllerGain(CCommandRoot& command, const SKora2Call& call);
    int GetControllerGain(CCommandRoot& command, const SKora2Call& call);
    int SetDisableState(CCommandRoot& command, const SKora2Call& call);
    // The six homing parameters; 0x2080 may fail to read, 0x2081 may be missing (0x0F00FFF5).
    int GetHomingParameter(CCommandRoot& command, const SKora2Call& call);
    int SetHomingParameter(CCommandRoot& command, const SKora2Call& call);
    int DefinePosition(CCommandRoot& command, const SKora2Call& call);
    // The target position, then the controlword of the move (no wait for the acknowledge).
    int MoveToPosition(CCommandRoot& command, const SKora2Call& call);
    // The CAN bit rate of a Kora that is a gateway from its RS232 port (node 0).
    int GetGatewaySetting(CCommandRoot& command, const SKora2Call& call);
    // Only over "ZELTO_RS232": the rate's code to 0x2001, the device time-out to 0x2005, store,
    // reset and the reboot wait; a rate without a code is refused with 0x1000000C first.
    int SetGatewaySetting(CCommandRoot& command, const SKora2Call& call);

private:
    // The writes of the row, the last one (0x2081) forgiving a missing object.
    int WriteHomePosition(CCommandRoot& command, const SKora2Call& call, std::span<const SKora2Object> writes);
};
