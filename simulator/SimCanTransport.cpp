/*
 * Runs a loop that hands bus frames to the nodes and sends what they answer. Nodes must be added
 * before Run, because their start messages go out once, ahead of the loop. They write to one
 * shared list, which SendAll empties after sending so that nothing goes out twice.
 */
#include "simulator/SimCanTransport.h"

#include <poll.h>

void CSimCanTransport::AddNode(std::unique_ptr<CSimCanopenNode> node)
{
    m_nodes.push_back(std::move(node));
}

bool CSimCanTransport::Connect(uint16_t port, CStdStr& error)
{
    return m_client.Connect(port, error);
}

bool CSimCanTransport::SendAll(std::vector<SSimCanFrame>& frames)
{
    for (const SSimCanFrame& frame : frames)
    {
        if (!m_client.Send(frame))
        {
            return false;
        }
    }
    frames.clear();
    return true;
}

bool CSimCanTransport::Run(int stopFd)
{
    std::vector<SSimCanFrame> sent;
    for (const auto& node : m_nodes)
    {
        node->Start(sent);
    }
    if (!SendAll(sent))
    {
        return false;
    }
    std::vector<SSimCanFrame> received;
    for (;;)
    {
        pollfd waitFor[2] = {{stopFd, POLLIN, 0}, {m_client.GetDescriptor(), POLLIN, 0}};
        if (poll(waitFor, 2, -1) < 0)
        {
            continue;
        }
        if (waitFor[0].revents != 0)
        {
            return true;
        }
        if (waitFor[1].revents == 0)
        {
            continue;
        }
        received.clear();
        const bool connected = m_client.Receive(received);
        // Frames received before the hub hung up are still handled. The answers to one frame go
        // out before the next is handed on, which keeps them in bus order.
        for (const SSimCanFrame& frame : received)
        {
            for (const auto& node : m_nodes)
            {
                node->Handle(frame, sent);
            }
            if (!SendAll(sent))
            {
                return false;
            }
        }
        if (!connected)
        {
            return false;
        }
    }
}
