/*
 * Carries out one NMT command: the plain state changes only write the caller's state, while the
 * two resets also act on the device.
 */
#include "simulator/SimCanopenNmt.h"

ESimNmtResult ApplySimNmtCommand(uint8_t commandSpecifier, CSimDevice& device, ESimNmtState& state)
{
    switch (commandSpecifier)
    {
    case kSimNmtStart:
        state = ESimNmtState::Operational;
        return ESimNmtResult::StateChanged;
    case kSimNmtStop:
        state = ESimNmtState::Stopped;
        return ESimNmtResult::StateChanged;
    case kSimNmtEnterPreOperational:
        state = ESimNmtState::PreOperational;
        return ESimNmtResult::StateChanged;
    // Both resets end in pre-operational even when the node was stopped, so it serves SDO requests
    // again.
    case kSimNmtResetNode:
        device.ResetNode();
        state = ESimNmtState::PreOperational;
        return ESimNmtResult::Reset;
    case kSimNmtResetCommunication:
        device.ResetCommunication();
        state = ESimNmtState::PreOperational;
        return ESimNmtResult::Reset;
    default:
        return ESimNmtResult::Unknown;
    }
}
