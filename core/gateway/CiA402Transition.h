// The CiA 402 transition that leads a drive from one state to another. States are statusword
// values masked with 0x6F: 0x07 quick stop active, 0x21 ready to switch on, 0x23 switched on,
// 0x27 operation enabled, 0x40 switch on disabled.
#pragma once

#include <cstdint>

// Writes the transition number, 0 when the wanted state cannot be reached in one transition from
// the current one; writes nothing for a current state it does not know (callers preset 0).
void GetCiA402Transition(uint16_t currentState, uint16_t wantedState, uint16_t* transition);
