// The device command set layer's side of the gateway-device route: tells the protocol stack
// layer how to make a device command set manager for a stack carried through a gateway device.
#pragma once

// Once per process; every device command set manager calls it when it is made.
void RegisterGatewayDeviceMakers();
