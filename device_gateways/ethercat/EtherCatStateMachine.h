// CEtherCatStateMachine: what an EtherCAT device gateway writes and reads to move its slave
// through the EtherCAT state machine. "Init ESM" builds its list of init commands from the
// slave's identity, SyncManager and FMMU configuration; "Change ESM State" asks it for the
// transitions from the present state to the requested one and for each transition's init
// commands. It keeps the SyncManager 0 and 1 images of the standard and the boot mailboxes, from
// which the gateways take their mailbox positions and sizes. Derived classes choose the table
// and how the boot mailboxes are found.
#pragma once

#include "device_gateways/ethercat/EtherCatInitCommand.h"
#include "device_gateways/ethercat/EtherCatInitCommandTables.h"
#include "device_gateways/ethercat/EtherCatTransitionPaths.h"

#include <cstdint>
#include <vector>

class CEtherCatStateMachine
{
public:
    // How the boot mailboxes are found: from "eeprom BootStrap" (the standard ones when it is 0),
    // or always the standard ones.
    enum class EBootMailboxes
    {
        FromBootStrap,
        Standard,
    };

    CEtherCatStateMachine();
    virtual ~CEtherCatStateMachine();

    // Stores the mailbox images and replaces the list by the table's init commands; true.
    virtual bool BuildInitCommands(const SEtherCatEsmInputs& inputs);

    // The boot images from the standard ones and the slave's bootstrap mailbox words (the first
    // EEPROM byte most significant); 0 gives the standard images.
    void SetBootMailboxConfiguration(uint64_t standardWrite, uint64_t standardRead, uint64_t eepromBootStrap);
    // Empties the out list, then copies every init command that belongs to the transition.
    void SelectInitCommands(std::vector<EtherCatInitCommand>& commands, uint16_t transition) const;
    // The path by the object's rules (see BuildEtherCatTransitionPath).
    bool BuildTransitionPath(uint16_t alStatus, uint16_t requestedState, std::vector<uint16_t>& path) const;

    const std::vector<EtherCatInitCommand>& GetInitCommands() const { return m_initCommands; }
    uint64_t GetStandardWriteMailbox() const { return m_standardWrite; }
    uint64_t GetStandardReadMailbox() const { return m_standardRead; }
    uint64_t GetBootWriteMailbox() const { return m_bootWrite; }
    uint64_t GetBootReadMailbox() const { return m_bootRead; }

protected:
    CEtherCatStateMachine(EEtherCatInitTable table, EBootMailboxes bootMailboxes,
                          EEtherCatPathRules pathRules = EEtherCatPathRules::Generic);

private:
    EEtherCatInitTable m_table;
    EBootMailboxes m_bootMailboxes;
    EEtherCatPathRules m_pathRules;
    std::vector<EtherCatInitCommand> m_initCommands;
    uint64_t m_standardWrite = 0;
    uint64_t m_standardRead = 0;
    uint64_t m_bootWrite = 0;
    uint64_t m_bootRead = 0;
};
