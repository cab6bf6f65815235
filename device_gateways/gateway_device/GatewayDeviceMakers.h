// The CANopen stack's gateways through a gateway device: puts the maker of each gateway of this
// folder in place for its device name, so that a CANopen stack whose lower end is a Kora, Kora2,
// Kora4, Lumo ("KORA P") or Lumo2 ("KORA2 P") device can make its gateway. The device command set
// layer calls it once when the library starts.
#pragma once

// True when every name was known to the stack.
bool SetGatewayDeviceMakers();
