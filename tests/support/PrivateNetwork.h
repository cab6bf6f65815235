// A network of the test process's own: at start-up, before any thread, the process enters a network
// namespace of its own (as root; otherwise with a user namespace that maps the user's ids to
// themselves) and brings its loopback adapter up, so that the EtherCAT port on loopback and the
// CAN hub's ports belong to this process and the children it starts, which inherit the namespace.
// Where neither namespace can be had, the process stays on the machine's network.
#pragma once

class CPrivateNetwork
{
public:
    // True when the process runs on a network of its own.
    static bool IsEntered();
};
