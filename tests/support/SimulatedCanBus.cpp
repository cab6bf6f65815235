/*
 * Ties a hub process, two environment variables and a temporary folder to one object's lifetime.
 * The adapter variable is set on construction, the hub variable only once Start has a port to
 * name.
 */
#include "support/SimulatedCanBus.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <stdlib.h>

namespace
{
std::string MakeFolder()
{
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "zelto-can-XXXXXX").string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}
}

CSimulatedCanBus::CSimulatedCanBus()
    : m_folder(MakeFolder()),
      m_adapters("ZELTO_CAN_ADAPTERS", m_folder + "/adapters.txt"),
      m_hubVariable("ZELTO_CAN_HUB")
{
    WriteAdapters("");
}

CSimulatedCanBus::~CSimulatedCanBus()
{
    // The hub goes first because its capture file may lie in the folder removed next.
    m_hub.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

bool CSimulatedCanBus::Start(bool capture)
{
    if (!m_hub.Start(capture ? GetCapturePath() : std::string()))
    {
        return false;
    }
    setenv("ZELTO_CAN_HUB", std::to_string(m_hub.GetPort()).c_str(), 1);
    return true;
}

void CSimulatedCanBus::StopHub()
{
    m_hub.Stop();
}

void CSimulatedCanBus::WriteAdapters(const std::string& text) const
{
    std::ofstream(m_folder + "/adapters.txt", std::ios::trunc) << text;
    // Emptying the record here makes ReadCalls start afresh with each new adapter text.
    std::ofstream(m_folder + "/adapters.txt.calls", std::ios::trunc);
}

std::vector<std::string> CSimulatedCanBus::ReadCalls() const
{
    std::ifstream file(m_folder + "/adapters.txt.calls");
    std::vector<std::string> calls;
    for (std::string line; std::getline(file, line);)
    {
        calls.push_back(line);
    }
    return calls;
}
