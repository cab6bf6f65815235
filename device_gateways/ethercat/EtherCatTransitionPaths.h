// The transitions that lead an EtherCAT slave from its present state (the low four bits of AL
// status) to a requested one, each pair by the transitions the state machine allows (INIT to
// PREOP or BOOT, PREOP to INIT or SAFEOP, SAFEOP to PREOP, INIT or OP, OP to SAFEOP, PREOP or
// INIT, BOOT to INIT): the generic rules, and the Kora3 rules, which reach SAFEOP and OP from any
// state through INIT.
#pragma once

#include <cstdint>
#include <vector>

enum class EEtherCatPathRules
{
    Generic,
    Kora3,
};

// Empties the path and fills it with the transition bits to run, in order. False (path empty)
// for a requested state other than 1, 2, 3, 4 and 8; true otherwise, also when no transition is
// needed or known.
bool BuildEtherCatTransitionPath(EEtherCatPathRules rules, uint16_t alStatus, uint16_t requestedState,
                                 std::vector<uint16_t>& path);
