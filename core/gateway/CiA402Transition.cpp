/*
 * Looks up the number of the single transition between two drive states in a constant table.
 * States are compared by exact value, so the caller must mask the statusword first.
 */
#include "core/gateway/CiA402Transition.h"

namespace
{
struct STransition
{
    uint16_t m_current;
    uint16_t m_wanted;
    uint16_t m_transition;
};

constexpr uint16_t kQuickStopActive = 0x07;
constexpr uint16_t kReadyToSwitchOn = 0x21;
constexpr uint16_t kSwitchedOn = 0x23;
constexpr uint16_t kOperationEnabled = 0x27;
constexpr uint16_t kSwitchOnDisabled = 0x40;

// Each pair of states stands once, so the row order does not affect the answer; a number may
// repeat, as 4 does.
constexpr STransition kTransitions[] = {
    {kOperationEnabled, kQuickStopActive, 11},
    {kOperationEnabled, kReadyToSwitchOn, 8},
    {kOperationEnabled, kSwitchedOn, 5},
    {kOperationEnabled, kSwitchOnDisabled, 9},
    {kQuickStopActive, kOperationEnabled, 16},
    {kQuickStopActive, kSwitchOnDisabled, 12},
    {kReadyToSwitchOn, kSwitchedOn, 3},
    {kReadyToSwitchOn, kOperationEnabled, 4},
    {kReadyToSwitchOn, kSwitchOnDisabled, 7},
    {kSwitchedOn, kReadyToSwitchOn, 6},
    {kSwitchedOn, kOperationEnabled, 4},
    {kSwitchedOn, kSwitchOnDisabled, 10},
};
}

void GetCiA402Transition(uint16_t currentState, uint16_t wantedState, uint16_t* transition)
{
    if (transition == nullptr)
    {
        return;
    }
    // Separates a known state without a fitting row (0x07 to 0x21 writes 0) from an unknown one
    // such as 0x00, where the output keeps the caller's value.
    bool currentKnown = false;
    for (const STransition& row : kTransitions)
    {
        if (row.m_current != currentState)
        {
            continue;
        }
        currentKnown = true;
        if (row.m_wanted == wantedState)
        {
            *transition = row.m_transition;
            return;
        }
    }
    if (currentKnown)
    {
        *transition = 0;
    }
}
