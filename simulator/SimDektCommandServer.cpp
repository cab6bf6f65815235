/*
 * Has the device count each request before an answer is chosen, and falls back on the Kora4
 * commands where no script exists for that number.
 */
#include "simulator/SimDektCommandServer.h"

namespace
{
constexpr uint8_t kSendLssFrame = 0x7A;
constexpr size_t kLssFrameSize = 8;
} // namespace

CSimDektCommandServer::CSimDektCommandServer(CSimDektDevice& device)
    : m_device(device), m_commands(device)
{
}

std::vector<uint8_t> CSimDektCommandServer::Answer(uint8_t opCode, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> scripted;
    // A scripted answer ends the request here: no LSS frame is kept and the command itself is not
    // carried out.
    if (m_device.TakeRequest(scripted))
    {
        return scripted;
    }
    if (opCode == kSendLssFrame && data.size() >= kLssFrameSize)
    {
        m_device.SendLssFrame(data.data());
    }
    return m_commands.Answer(opCode, data);
}

std::vector<uint8_t> CSimDektCommandServer::AnswerError(uint8_t opCode, uint32_t code)
{
    std::vector<uint8_t> unused;
    m_device.TakeRequest(unused);
    return m_commands.AnswerError(opCode, code);
}
