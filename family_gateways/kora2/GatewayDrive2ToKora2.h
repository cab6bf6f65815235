// CGatewayDrive2ToKora2: the gateway of the virtual device "DRIVE 2" for a Kora2 device. Its own
// table (46 ids) serves what a drive does not have: the data recorder with its four channels,
// velocity units, position compare, the interpolated-position buffer and the master-encoder and
// step-direction parameters; a command that table leaves Idle goes to the Kora2 drive table.
#pragma once

#include "family_gateways/DcsDispatchingGateway.h"
#include "family_gateways/kora2/GatewayDriveToKora2.h"

#include <cstdint>
#include <memory>
#include <span>

class CGatewayDrive2ToKora2 : public TDcsDispatchingGateway<CGatewayDriveToKora2, CGatewayDrive2ToKora2, EDcsDispatch::Chained>
{
public:
    // The name the trace lines around DispatchCommand carry.
    static constexpr const char* kTraceClassName = "CGatewayDrive2ToKora2";
    using Row = SKora2Row<CGatewayDrive2ToKora2>;

    static constexpr uint16_t kRecorderChannels = 4;

    // The drive part, four inactive recorder channels, then the producer (layer 4,
    // "GatewayDrive2ToKora2").
    CGatewayDrive2ToKora2();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;

    // The own table under the gateway lock; an id without a row answers 0 and leaves the command
    // Idle.
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    static std::span<const Row> Rows();

    // The data recorder.
    int ActivateChannel(CCommandRoot& command, const SKora2Call& call);
    int DeactivateAllChannels(CCommandRoot& command, const SKora2Call& call);
    int ActiveChannel(CCommandRoot& command, const SKora2Call& call);
    int GetVariable(CCommandRoot& command, const SKora2Call& call);
    // Position compare, the interpolated-position buffer.
    int SetPositionCompareParameter(CCommandRoot& command, const SKora2Call& call);
    int GetPositionCompareParameter(CCommandRoot& command, const SKora2Call& call);
    int ActivatePositionCompare(CCommandRoot& command, const SKora2Call& call);
    int DeactivatePositionCompare(CCommandRoot& command, const SKora2Call& call);
    int AddPvtValueToIpmBuffer(CCommandRoot& command, const SKora2Call& call);
    int GetIpmStatus(CCommandRoot& command, const SKora2Call& call);
};
