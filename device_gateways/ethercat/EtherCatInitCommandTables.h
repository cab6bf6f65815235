// The init-command tables of the EtherCAT state machine: the generic table (48 rows), whose
// INIT-to-PREOP and INIT-to-BOOT transitions write the standard or the boot mailboxes, and the
// shared-mailbox table (46 rows) of slaves whose boot mailboxes are their standard ones. Each row
// is one register access; the inputs of "Init ESM" fill in the values the rows name.
#pragma once

#include "device_gateways/ethercat/EtherCatInitCommand.h"

#include <array>
#include <cstdint>
#include <vector>

enum class EEtherCatInitTable
{
    Generic,
    SharedMailbox,
};

// The inputs of "Init ESM" and the slave's two addresses.
struct SEtherCatEsmInputs
{
    uint16_t positionAddress = 0;
    uint16_t stationAddress = 0;
    uint32_t vendorId = 0;
    uint32_t productCode = 0;
    uint32_t revisionNo = 0;
    uint64_t smMBoxOut = 0;
    uint64_t smMBoxIn = 0;
    uint64_t smOutputs = 0;
    uint64_t smInputs = 0;
    std::array<uint8_t, 16> fmmu0{};
    std::array<uint8_t, 16> fmmu1{};
    uint64_t eepromBootStrap = 0;
};

// Appends the table's init commands in table order; the boot images are the SyncManager 0 and 1
// blocks that the INIT-to-BOOT rows of the generic table write.
void AppendEtherCatInitCommands(EEtherCatInitTable table, const SEtherCatEsmInputs& inputs, uint64_t bootWriteImage,
                                uint64_t bootReadImage, std::vector<EtherCatInitCommand>& commands);
