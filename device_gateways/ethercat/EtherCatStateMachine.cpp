/*
 * Keeps the init commands and the SyncManager images of the mailboxes for one slave.
 * BuildInitCommands has to run first: it stores the standard images, derives the boot ones and
 * fills the list that SelectInitCommands filters by transition. Path building uses none of that,
 * just the rules chosen at construction.
 */
#include "device_gateways/ethercat/EtherCatStateMachine.h"

namespace
{
constexpr uint64_t kHighHalf = 0xFFFFFFFF00000000ull;

// A SyncManager image with another start address and length.
uint64_t WithMailbox(uint64_t image, uint64_t start, uint64_t length)
{
    // The start goes into bits 0 to 15 and the length into bits 16 to 31; the upper half stays as
    // the standard image has it.
    return (image & kHighHalf) | (length & 0xFFFF) << 16 | (start & 0xFFFF);
}

uint64_t Byte(uint64_t value, int index)
{
    return (value >> (8 * index)) & 0xFF;
}
}

CEtherCatStateMachine::CEtherCatStateMachine()
    : CEtherCatStateMachine(EEtherCatInitTable::Generic, EBootMailboxes::FromBootStrap)
{
}

CEtherCatStateMachine::CEtherCatStateMachine(EEtherCatInitTable table, EBootMailboxes bootMailboxes,
                                             EEtherCatPathRules pathRules)
    : m_table(table), m_bootMailboxes(bootMailboxes), m_pathRules(pathRules)
{
}

CEtherCatStateMachine::~CEtherCatStateMachine() = default;

bool CEtherCatStateMachine::BuildInitCommands(const SEtherCatEsmInputs& inputs)
{
    m_standardWrite = inputs.smMBoxOut;
    m_standardRead = inputs.smMBoxIn;
    // The boot images must be ready before the list is built, which takes them as input.
    SetBootMailboxConfiguration(inputs.smMBoxOut, inputs.smMBoxIn,
                                m_bootMailboxes == EBootMailboxes::FromBootStrap ? inputs.eepromBootStrap : 0);
    m_initCommands.clear();
    AppendEtherCatInitCommands(m_table, inputs, m_bootWrite, m_bootRead, m_initCommands);
    return true;
}

void CEtherCatStateMachine::SetBootMailboxConfiguration(uint64_t standardWrite, uint64_t standardRead,
                                                        uint64_t eepromBootStrap)
{
    if (eepromBootStrap == 0)
    {
        m_bootWrite = standardWrite;
        m_bootRead = standardRead;
        return;
    }
    const uint64_t b = eepromBootStrap;
    // Each word has its low byte first: bootstrap 0x0010800080108000 gives write start 0x1000 and
    // length 0x80, read start 0x1080 and length 0x80.
    m_bootWrite = WithMailbox(standardWrite, Byte(b, 6) << 8 | Byte(b, 7), Byte(b, 4) << 8 | Byte(b, 5));
    m_bootRead = WithMailbox(standardRead, Byte(b, 2) << 8 | Byte(b, 3), Byte(b, 0) << 8 | Byte(b, 1));
}

void CEtherCatStateMachine::SelectInitCommands(std::vector<EtherCatInitCommand>& commands, uint16_t transition) const
{
    commands.clear();
    for (const EtherCatInitCommand& command : m_initCommands)
    {
        // A command with several bits in its mask is copied for each of those transitions.
        if ((command.transitionMask & transition) != 0)
        {
            commands.push_back(command);
        }
    }
}

bool CEtherCatStateMachine::BuildTransitionPath(uint16_t alStatus, uint16_t requestedState,
                                                std::vector<uint16_t>& path) const
{
    return BuildEtherCatTransitionPath(m_pathRules, alStatus, requestedState, path);
}
