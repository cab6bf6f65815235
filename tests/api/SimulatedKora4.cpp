/*
 * Runs the simulator with one added object, lists its port, and reads an open handle's node id
 * from the model below the exports.
 */
#include "tests/api/SimulatedKora4.h"

#include "api/CommunicationModel.h"
#include "api/TarvexApp.h"
#include "tests/support/SerialPortMap.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
constexpr const char* kExtraObjects = "Object 0x2201 0 Domain rw hex: size=1000\n";
}

bool CSimulatedKora4::Start(const std::string& portValueName)
{
    const std::string model = m_simulator.WriteFile("kora4.sim", GetKora4ModelText(kExtraObjects));
    if (!m_simulator.Start({"--pty", "-cf:" + model}) || !m_simulator.ReadLine(m_port, 5000))
    {
        return false;
    }
    return ListSerialPort(portValueName, m_port);
}

CSimulatedKora4::~CSimulatedKora4()
{
    int exitCode = 0;
    m_simulator.Stop(SIGTERM, 5000, exitCode);
}

uint8_t ReadNodeIdOfHandle(HANDLE handle)
{
    uint8_t nodeId = 0;
    const auto model = GetTarvexApp().GetExistingCommunicationModel();
    EXPECT_NE(model, nullptr);
    // A handle is a number in a pointer's type, such as 0x40001; the step through uintptr_t allows
    // narrowing it.
    const auto kmxHandle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
    // EXPECT_NE does not end the function, so null is tested again before the model is used.
    EXPECT_TRUE(model != nullptr &&
                model->GetManager()->GetLayerParameter(3, kmxHandle, "NodeId", &nodeId, sizeof(nodeId), nullptr));
    return nodeId;
}
