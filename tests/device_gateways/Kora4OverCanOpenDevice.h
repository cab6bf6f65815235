// Opening the simulator's Kora4 node through the exports on the "CANopen" stack of a stand-in
// adapter of the simulated CAN bus, for the end-to-end tests of that route.
#pragma once

#include "api/Tarvex.h"
#include "tests/support/ExportsSimulatorFixture.h"

#include <gtest/gtest.h>

#include <string>

// Opens the device on the adapter's interface and port and gives it the node id; once the node
// has answered a read, the adapter is on the bus (the hub relays to a new client from its next
// round on; a bounded number of tries). Null when the open fails.
inline HANDLE OpenKora4OverCanOpen(std::string interfaceName, std::string port, DWORD nodeId)
{
    HANDLE handle = OpenExportedDevice("KORA4", "CANopen", interfaceName, port);
    DWORD code = 0;
    if (handle == nullptr)
    {
        return nullptr;
    }
    EXPECT_TRUE(KMX2_SetNodeId(handle, nodeId, &code)) << std::hex << code;
    BYTE deviceType[4] = {};
    DWORD read = 0;
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        if (KMX2_GetObject(handle, 0x1000, 0, deviceType, sizeof(deviceType), &read, &code))
        {
            break;
        }
    }
    EXPECT_EQ(code, 0u) << std::hex << code;
    return handle;
}
