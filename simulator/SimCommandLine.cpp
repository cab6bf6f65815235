#include "simulator/SimCommandLine.h"

#include "simulator/SimText.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr const char* kPipeNameOption = "-pn:";
constexpr const char* kConfigFileOption = "-cf:";
constexpr const char* kPtyOption = "--pty";
constexpr const char* kUsbOption = "--usb:";
constexpr const char* kFaultOption = "--fault:";
constexpr const char* kListenDelayOption = "--listen-delay:";
constexpr const char* kResetTimeOption = "--reset-time:";
constexpr const char* kRegisterPortOption = "--register-port";
constexpr const char* kByteDelayOption = "--byte-delay:";
constexpr const char* kLatencyOption = "--latency:";
constexpr const char* kEtherCatUdpOption = "--ethercat-udp:";
constexpr const char* kCaptureOption = "--pcap:";
constexpr const char* kWireOption = "--wire:";

bool HasPrefix(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The value after the option's prefix, without one pair of surrounding double quotes.
std::string GetValue(const std::string& argument, const char* prefix)
{
    std::string value = argument.substr(std::strlen(prefix));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// A number of milliseconds up to the limit, in decimal digits only.
bool ParseMilliseconds(const std::string& value, uint32_t limit, uint32_t& milliseconds)
{
    errno = 0;
    char* end = nullptr;
    const unsigned long number = std::strtoul(value.c_str(), &end, 10);
    if (value.empty() || value[0] < '0' || value[0] > '9' || *end != '\0' || errno != 0 || number > limit)
    {
        return false;
    }
    milliseconds = static_cast<uint32_t>(number);
    return true;
}
} // namespace

const char* CSimCommandLine::GetUsage()
{
    return "usage: PraxSimulator (-pn:<pipe name> | --pty | --usb:<socket path>) -cf:<configuration file>\n"
           "       PraxSimulator --ethercat-udp:<IPv4 address> [--pcap:<file>]\n"
           "                     [--fault:<kind>@<request>[:<argument>]]... [--listen-delay:<ms>]\n"
           "                     [--reset-time:<ms>] [--register-port] [--byte-delay:<ms>] [--latency:<ms>]\n"
           "                     [--wire:ZeltoSerialV2|ZeltoSerialV1|InfoteamSerial]\n"
           "  fault kinds: drop, crc, late:<ms>, error:<code>, cut[:<bytes>], device-error:<code>\n";
}

bool CSimCommandLine::Parse(int argc, const char* const* argv, CStdStr& error)
{
    bool hasPipe = false;
    bool hasPty = false;
    bool hasUsb = false;
    bool hasConfig = false;
    bool hasUdp = false;
    bool hasCapture = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (HasPrefix(argument, kPipeNameOption) && !hasPipe)
        {
            m_pipeName = GetValue(argument, kPipeNameOption);
            hasPipe = true;
        }
        else if (HasPrefix(argument, kConfigFileOption) && !hasConfig)
        {
            m_configFile = GetValue(argument, kConfigFileOption);
            hasConfig = true;
        }
        else if (HasPrefix(argument, kEtherCatUdpOption) && !hasUdp)
        {
            m_udpAddress = GetValue(argument, kEtherCatUdpOption);
            hasUdp = true;
        }
        else if (HasPrefix(argument, kCaptureOption) && !hasCapture)
        {
            m_captureFile = GetValue(argument, kCaptureOption);
            hasCapture = true;
        }
        else if (argument == kPtyOption && !hasPty)
        {
            hasPty = true;
        }
        else if (HasPrefix(argument, kUsbOption) && !hasUsb)
        {
            m_usbSocketPath = GetValue(argument, kUsbOption);
            hasUsb = true;
        }
        else if (argument == kRegisterPortOption && !m_registerPort)
        {
            m_registerPort = true;
        }
        else if (HasPrefix(argument, kWireOption) && m_wire.empty())
        {
            m_wire = GetValue(argument, kWireOption);
            if (m_wire.empty())
            {
                error = "--wire: needs ZeltoSerialV2, ZeltoSerialV1 or InfoteamSerial";
                return false;
            }
        }
        else if (HasPrefix(argument, kFaultOption))
        {
            if (!m_faults.AddFromText(GetValue(argument, kFaultOption), error))
            {
                return false;
            }
        }
        else if (HasPrefix(argument, kListenDelayOption))
        {
            if (!ParseMilliseconds(GetValue(argument, kListenDelayOption), kMaxListenDelayMilliseconds, m_listenDelay))
            {
                error.Format("--listen-delay: needs milliseconds up to %u", kMaxListenDelayMilliseconds);
                return false;
            }
        }
        else if (HasPrefix(argument, kResetTimeOption))
        {
            if (!ParseMilliseconds(GetValue(argument, kResetTimeOption), kMaxResetMilliseconds, m_resetTime))
            {
                error.Format("--reset-time: needs milliseconds up to %u", kMaxResetMilliseconds);
                return false;
            }
        }
        else if (HasPrefix(argument, kByteDelayOption))
        {
            if (!ParseMilliseconds(GetValue(argument, kByteDelayOption), kMaxByteDelayMilliseconds,
                                   m_pacing.m_byteDelay))
            {
                error.Format("--byte-delay: needs milliseconds up to %u", kMaxByteDelayMilliseconds);
                return false;
            }
        }
        else if (HasPrefix(argument, kLatencyOption))
        {
            if (!ParseMilliseconds(GetValue(argument, kLatencyOption), kMaxLatencyMilliseconds, m_pacing.m_latency))
            {
                error.Format("--latency: needs milliseconds up to %u", kMaxLatencyMilliseconds);
                return false;
            }
        }
        else
        {
            error = CStdStr("unknown or repeated argument: " + MakeSimPrintable(argument));
            return false;
        }
    }
    if (static_cast<int>(hasPipe) + static_cast<int>(hasPty) + static_cast<int>(hasUsb) + static_cast<int>(hasUdp) != 1)
    {
        error = "give one of -pn:<pipe name>, --pty, --usb:<socket path> or --ethercat-udp:<address>";
        return false;
    }
    if (hasUsb && m_usbSocketPath.empty())
    {
        error = "the USB socket path is empty";
        return false;
    }
    if (hasCapture && (!hasUdp || m_captureFile.empty()))
    {
        error = "--pcap: needs a file and --ethercat-udp:";
        return false;
    }
    in_addr address = {};
    if (hasUdp && inet_pton(AF_INET, m_udpAddress.c_str(), &address) != 1)
    {
        error = "--ethercat-udp: needs an IPv4 address";
        return false;
    }
    if (hasUdp)
    {
        // The transport answers frames on its own: there is no device to configure.
        if (hasConfig)
        {
            error = "-cf: is not used with --ethercat-udp:";
            return false;
        }
        m_mode = EMode::EtherCatUdp;
        return true;
    }
    if (!hasConfig || m_configFile.empty())
    {
        error = "give the configuration file with -cf:<file>";
        return false;
    }
    if (m_registerPort && !hasPty)
    {
        error = "--register-port needs --pty";
        return false;
    }
    if (hasPipe && m_pipeName.empty())
    {
        error = "the pipe name is empty";
        return false;
    }
    m_mode = hasPipe ? EMode::Pipe : hasPty ? EMode::Pty : EMode::Usb;
    return true;
}
