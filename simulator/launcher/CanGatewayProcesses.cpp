/*
 * Brings up the hub, then the nodes, then the gateway device. The order is fixed: both simulators
 * get the hub's port on their command line, and it is known only once the hub runs. After a
 * failure, what has already started stays up until the members are destroyed.
 */
#include "simulator/launcher/CanGatewayProcesses.h"

namespace
{
// Applies to each wait for a first line separately, not to the whole start.
constexpr int kStartMilliseconds = 5000;
}

bool CCanGatewayProcesses::Start(const std::string& gatewayModelText, const std::vector<SNode>& nodes,
                                 const std::vector<std::string>& gatewayArguments)
{
    if (!m_hub.Start())
    {
        m_error = "the CAN hub did not start";
        return false;
    }
    const std::string hub = "--can-hub:" + std::to_string(m_hub.GetPort());
    std::vector<std::string> nodeArguments;
    for (const SNode& node : nodes)
    {
        const std::string file = m_nodes.WriteFile("node" + std::to_string(node.nodeId) + ".sim", node.modelText);
        nodeArguments.push_back("--can-node:" + std::to_string(node.nodeId) + "," + file);
    }
    nodeArguments.push_back(hub);
    std::string line;
    // The line's text is not used; its arrival is the sign to go on to the gateway.
    if (!m_nodes.Start(nodeArguments) || !m_nodes.ReadLine(line, kStartMilliseconds))
    {
        m_error = "the nodes did not start: " + m_nodes.GetErrorOutput();
        return false;
    }
    std::vector<std::string> arguments = {"--pty", "--register-port",
                                          "-cf:" + m_gateway.WriteFile("gateway.sim", gatewayModelText),
                                          "--can-gateway:" + std::to_string(m_hub.GetPort())};
    arguments.insert(arguments.end(), gatewayArguments.begin(), gatewayArguments.end());
    // The first line the gateway prints is kept as the port's path.
    if (!m_gateway.Start(arguments) || !m_gateway.ReadLine(m_port, kStartMilliseconds))
    {
        m_error = "the gateway device did not start: " + m_gateway.GetErrorOutput();
        return false;
    }
    return true;
}
