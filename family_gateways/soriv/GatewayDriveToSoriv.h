// CGatewayDriveToSoriv: the gateway that turns the KMX commands of a drive into the object,
// register and SII traffic of a Soriv device. Its table (65 ids) addresses the axis a command
// names; it owns the diagnosis history the error commands fill. The Drive 2, Drive 3, Controller
// and Axis gateways of the family hand it every command they do not serve themselves.
#pragma once

#include "core/gateway/DiagnosisHistory.h"
#include "family_gateways/DcsDispatchingGateway.h"
#include "family_gateways/kora3/Kora3DriveHandlers.h"
#include "family_gateways/soriv/GatewayKMXtoSoriv.h"

#include <cstdint>
#include <memory>
#include <span>

class CCommandRoot;
class CDeviceCommandSetManager;
class CLayerManagerBase;

class CGatewayDriveToSoriv : public TDcsDispatchingGateway<CGatewayKMXtoSoriv, CGatewayDriveToSoriv>
{
public:
    // The name the trace lines around DispatchCommand carry.
    static constexpr const char* kTraceClassName = "CGatewayDriveToSoriv";
    // Log lines a dispatcher writes around every command it takes, with Info logging on the KMX
    // level: the command's trace text in and out under the caller's name, or the plain texts
    // "<caller>-Before" and "<caller>-After".
    struct SDispatchLog
    {
        const char* caller;
        bool traceText;
    };

    // The family base and the history, then the producer (layer 4, "GatewayDriveToSoriv").
    CGatewayDriveToSoriv();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;

    // The drive table under the gateway lock; an id without a row answers 0 and leaves the
    // command Idle.
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    static std::span<const CKora3DriveHandlers::SRow> Rows();

    // Reads 0x10F3 sub 1, 2 and 3 (a failure leaves the history as it was), then empties the
    // history and appends the M messages of subindexes 6 .. 5 + M, 10 bytes each (a failure keeps
    // those read so far).
    bool ReadDiagnosisHistory(const SDcsRoute& route, CErrorInfo* errorInfo);
    CDiagnosisHistory& GetDiagnosisHistory() { return *m_diagnosisHistory; }

    // A row whose objects lie on the command's axis: the axis first (its error ends the command),
    // then the objects, each mapped to the axis, moved as CKora3DriveHandlers::Transfer moves them.
    static int RunAxisRow(const CKora3DriveHandlers::SRow& row, CGatewayKMXtoKora3& gateway, CCommandRoot& command,
                          const SDcsRoute& route);

protected:
    // Takes the gateway lock for the command's owner, writes the log's first line, runs the row
    // of its id (its handler, else RunAxisRow), writes the second line and releases the lock; an
    // id without a row answers 0 and leaves the command Idle. 0 as well without the lock.
    int DispatchRows(std::span<const CKora3DriveHandlers::SRow> rows, CCommandRoot* command,
                     CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                     const SDispatchLog* log);

private:
    std::unique_ptr<CDiagnosisHistory> m_diagnosisHistory;
};
