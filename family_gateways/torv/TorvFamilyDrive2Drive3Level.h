// CTorvFamilyDrive2Drive3Level: the Drive 2 and Drive 3 levels of the Torv and Vinto gateway
// chains, on the level below (TLower: the family's drive gateway, or its Drive 2 gateway). A level
// writes its trace lines under TClassName; the Drive 2 level (TRunsDrive2Table) runs the Drive 2
// table of both families (CTorvDrive2Handlers), the Drive 3 level serves no command and leaves the
// gateway lock alone; a command still Idle then goes to the level below. The Drive 2 table has
// released the gateway lock before the drive table takes it.
#pragma once

#include "core/command/CommandRoot.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/DcsDispatchingGateway.h"
#include "family_gateways/torv/TorvDrive2Handlers.h"

#include <cstdint>

template <class TLower, const char* TClassName, bool TRunsDrive2Table>
class CTorvFamilyDrive2Drive3Level
    : public TDcsDispatchingGateway<TLower, CTorvFamilyDrive2Drive3Level<TLower, TClassName, TRunsDrive2Table>,
                                    EDcsDispatch::Chained>
{
public:
    static constexpr const char* kTraceClassName = TClassName;

    // The level's own table: the Drive 2 table, or none (0, the command stays Idle).
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle)
    {
        const SDcsRoute route{dcsManager, dcsHandle, transactionHandle};
        return TRunsDrive2Table ? CTorvDrive2Handlers::Dispatch(*this, command, route) : 0;
    }
};
