/*
 * Turns the program's arguments into settings and refuses combinations that do not fit together.
 * Parse works in two steps: a loop stores each argument in a member or stops at a malformed one,
 * then a chain of checks looks at the whole set and picks one mode. Small helpers match a prefix,
 * take the value behind it and read bounded decimal numbers. Parse does not reset the members, and
 * several of them double as the sign that an option was already given, so it needs a freshly
 * constructed object.
 */
#include "simulator/SimCommandLine.h"

#include "simulator/SimText.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
// A name that ends in a colon is matched as a prefix with its value behind it. --pty and
// --register-port are compared whole, and --boot-loader has no colon here because its chip
// settings are optional.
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
constexpr const char* kHidOption = "--hid:";
constexpr const char* kSpiBridgeOption = "--spi-bridge:";
constexpr const char* kReportBytesOption = "--report-bytes:";
constexpr const char* kReportLogOption = "--report-log:";
constexpr const char* kSpiStatusOption = "--spi-status:";
constexpr const char* kSpiChunkOption = "--spi-chunk:";
constexpr const char* kWireOption = "--wire:";
constexpr const char* kCanNodeOption = "--can-node:";
constexpr const char* kCanHubOption = "--can-hub:";
constexpr const char* kCanGatewayOption = "--can-gateway:";
constexpr const char* kCanBitRateOption = "--can-bit-rate:";
constexpr const char* kStateOption = "--state:";
constexpr const char* kProgramTimeOption = "--program-time:";
// The program commands take at most ten times as long as a real device's.
constexpr uint32_t kMaxProgramTimePercent = 1000;
constexpr const char* kBootLoaderOption = "--boot-loader";
constexpr const char* kBootMemoryOption = "--boot-memory:";
// The highest CAN bit-rate code of object 0x2001 (9: automatic).
constexpr uint32_t kMaxCanBitRateCode = 9;
// CANopen node ids run from 1 to 127; the lower bound is tested where the id is parsed.
constexpr uint32_t kMaxCanNodeId = 127;

// Text shorter than the prefix is simply unequal, because compare clamps the length to the text's
// end instead of throwing.
bool HasPrefix(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The value after the option's prefix, without one pair of surrounding double quotes.
std::string GetValue(const std::string& argument, const char* prefix)
{
    // The argument must already have matched the prefix: substr throws when the text is shorter
    // than the prefix.
    std::string value = argument.substr(std::strlen(prefix));
    // The size test keeps a lone quote as it is, since the same character would otherwise count as
    // both the opening and the closing one. A value of just two quotes becomes empty.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// A number of milliseconds up to the limit, in decimal digits only.
bool ParseMilliseconds(const std::string& value, uint32_t limit, uint32_t& milliseconds)
{
    // strtoul reports an overflow only through errno and never clears it, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    char* end = nullptr;
    const unsigned long number = std::strtoul(value.c_str(), &end, 10);
    // strtoul would accept leading blanks and a sign, even "-1" as a huge number, so the first
    // character must be a digit. The test of *end refuses trailing text such as "10ms". On failure
    // the output keeps its old value, which lets callers pass a member that holds a default.
    if (value.empty() || value[0] < '0' || value[0] > '9' || *end != '\0' || errno != 0 || number > limit)
    {
        return false;
    }
    milliseconds = static_cast<uint32_t>(number);
    return true;
}

// One option of a CAN node after its file: "unsized", "abort@<request>[/<period>]:<code>" or
// "drop@<request>[/<period>]".
bool ParseCanNodeOption(const std::string& option, SSimSdoServerOptions& options)
{
    if (option == "unsized")
    {
        options.sizeIndicated = false;
        return true;
    }
    // The reason from AddFromText is dropped because the caller reports one message for the whole
    // option list. The prefix tests come first so that other fault kinds, which --fault: may take,
    // are refused for a node.
    CStdStr ignored;
    return (HasPrefix(option, "abort@") || HasPrefix(option, "drop@")) && options.faults.AddFromText(option, ignored);
}
} // namespace

// The boot loader's chip: "[:<product id>][,extended-erase][,readout-protected][,write-protected]"
// after the option's name.
bool ParseBootChip(const std::string& text, SSimBootChip& chip, CStdStr& error)
{
    // A bare --boot-loader is valid and leaves the chip's default settings in place.
    if (text.empty())
    {
        return true;
    }
    // The option was matched by prefix only, so a longer word such as --boot-loaders arrives here
    // with "s" and is reported as unknown.
    if (text[0] != ':')
    {
        error = CStdStr("unknown option " + std::string(kBootLoaderOption) + MakeSimPrintable(text));
        return false;
    }
    std::string rest = text.substr(1);
    bool first = true;
    // The test of first forces one round even when nothing follows the colon, so "--boot-loader:"
    // is refused as an empty setting instead of passing as a bare option.
    while (!rest.empty() || first)
    {
        const size_t comma = rest.find(',');
        const std::string item = rest.substr(0, comma);
        // Each round cuts one item off the front. With "410,extended-erase" the first round takes
        // "410" and leaves "extended-erase"; the second finds no comma and leaves nothing, which
        // ends the loop.
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        char* end = nullptr;
        errno = 0;
        // Only the first item may be a product id, read as hexadecimal, so "410" means 0x410. In
        // other positions the id stays 0, and the next test then tries the item as a name.
        const unsigned long id = first && !item.empty() ? std::strtoul(item.c_str(), &end, 16) : 0;
        // The whole item must be digits: "extended-erase" begins with the hexadecimal digit e, but
        // strtoul stops at the x, so *end is not the terminator and the item goes on to the names.
        // The bound keeps the cast to 16 bits exact.
        if (first && !item.empty() && end != nullptr && *end == '\0' && errno == 0 && id != 0 && id <= 0xFFFF)
        {
            chip.productId = static_cast<uint16_t>(id);
        }
        else if (item == "extended-erase")
        {
            chip.extendedErase = true;
        }
        else if (item == "readout-protected")
        {
            chip.readoutProtected = true;
        }
        else if (item == "write-protected")
        {
            chip.writeProtected = true;
        }
        else
        {
            error = CStdStr("--boot-loader: unknown chip setting \"" + MakeSimPrintable(item) + "\"");
            return false;
        }
        first = false;
    }
    return true;
}

// Shares the digits-only parser for its bound of 65535. Zero is refused after it was stored, so a
// caller must look at the result and not at the port alone.
bool ParseSimCanHubPort(const std::string& text, uint32_t& port)
{
    return ParseMilliseconds(text, 65535, port) && port != 0;
}

// The option names are spelled out again in this text and in the error messages of Parse, so a
// change to one of the constants above has to be made there by hand too.
const char* CSimCommandLine::GetUsage()
{
    return "usage: PraxSimulator (-pn:<pipe name> | --pty | --usb:<socket path>) -cf:<configuration file>\n"
           "       PraxSimulator --ethercat-udp:<IPv4 address> [-cf:<configuration file>] [--pcap:<file>]\n"
           "                     [--fault:<kind>@<request>[:<argument>]]... [--listen-delay:<ms>]\n"
           "                     [--reset-time:<ms>] [--register-port] [--byte-delay:<ms>] [--latency:<ms>]\n"
           "                     [--wire:ZeltoSerialV2|ZeltoSerialV1|InfoteamSerial] [--can-gateway:<port>]\n"
           "                     [--can-bit-rate:<code>] [--state:<file>] [--program-time:<percent>]\n"
           "                     [--boot-loader[:<product id>][,extended-erase][,readout-protected][,write-protected]]\n"
           "                     [--boot-memory:<file>]\n"
           "       PraxSimulator (--hid:<socket path> [--report-bytes:<in>,<out>|none] | --spi-bridge:<socket path>\n"
           "                     [--spi-status:<status>] [--spi-chunk:<bytes>]) [--report-log:<file>] -cf:<file>\n"
           "       PraxSimulator --can-node:<node id>,<configuration file>[,unsized][,abort@<request>:<code>]...\n"
           "                     [--can-hub:<port>] [--pcap:<file>] [--reset-time:<ms>]\n"
           "  fault kinds: drop, crc, late:<ms>, error:<code>, cut[:<bytes>], device-error:<code>,\n"
           "               wkc0, silent, toggle, size, abort:<code>, index, subindex, type:<type>, length:<bytes>,\n"
           "               hold:<polls>, echo, unsized, foe-busy:<value>, foe-error:<code> (EtherCAT),\n"
           "               refuse@<index>.<subindex>=<value>:<abort code> (a refused write),\n"
           "               segment-refuse[:<code>], segment-cut (by segment of a program download),\n"
           "               nack (boot loader, by command)\n";
}

// Returns false at the first problem, with the members stored so far left as they are, so the
// settings may be used only after true. The mode is set just before a successful return.
bool CSimCommandLine::Parse(int argc, const char* const* argv, CStdStr& error)
{
    // These flags record that an option was given, apart from its value: "-pn:" with nothing
    // behind it counts as given and is then refused for its empty name, not for a missing
    // transport.
    bool hasPipe = false;
    bool hasPty = false;
    bool hasUsb = false;
    bool hasConfig = false;
    bool hasUdp = false;
    bool hasCapture = false;
    bool hasHid = false;
    bool hasBridge = false;
    // The first entry is the program's own name.
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // The test for a repeat is part of the condition, so a second -pn: matches no branch and
        // ends in the last else as a repeated argument. Branches without such a test let the last
        // value win or, like --fault: and --can-node:, add to a list.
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
        else if (HasPrefix(argument, kBootMemoryOption) && m_bootMemoryFile.empty())
        {
            m_bootMemoryFile = GetValue(argument, kBootMemoryOption);
            // An empty member means "not given" to the repeat test above and to the --pty check
            // below, so an empty value has to be refused here.
            if (m_bootMemoryFile.empty())
            {
                error = "--boot-memory: needs a file";
                return false;
            }
        }
        else if (HasPrefix(argument, kBootLoaderOption) && !m_bootLoader)
        {
            m_bootLoader = true;
            // The text goes on without GetValue, so the colon is still there for ParseBootChip to
            // check and quotes are not removed.
            if (!ParseBootChip(argument.substr(std::strlen(kBootLoaderOption)), m_bootChip, error))
            {
                return false;
            }
        }
        else if (HasPrefix(argument, kStateOption) && m_stateFile.empty())
        {
            m_stateFile = GetValue(argument, kStateOption);
            // As with --boot-memory:, an empty name would look like an option that was not given.
            if (m_stateFile.empty())
            {
                error = "--state: needs a file";
                return false;
            }
        }
        else if (HasPrefix(argument, kEtherCatUdpOption) && !hasUdp)
        {
            // The address is kept as text here and checked only once the transport is known to be
            // UDP.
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
        else if ((HasPrefix(argument, kHidOption) && !hasHid) || (HasPrefix(argument, kSpiBridgeOption) && !hasBridge))
        {
            // Both options store their path in the same member. Giving both overwrites the path,
            // but then both flags are set and the count of transports after the loop refuses the
            // line.
            const bool hid = HasPrefix(argument, kHidOption);
            m_hidSocketPath = GetValue(argument, hid ? kHidOption : kSpiBridgeOption);
            (hid ? hasHid : hasBridge) = true;
        }
        else if (HasPrefix(argument, kReportLogOption))
        {
            m_reportLogFile = GetValue(argument, kReportLogOption);
        }
        else if (HasPrefix(argument, kReportBytesOption))
        {
            const std::string value = GetValue(argument, kReportBytesOption);
            const size_t comma = value.find(',');
            uint32_t input = 0;
            uint32_t output = 0;
            // Without a comma this stays empty, and the next test refuses the missing comma before
            // it looks at the text.
            const std::string outputText = comma == std::string::npos ? std::string() : value.substr(comma + 1);
            // ParseMilliseconds serves as a plain bounded number parser here. "63,none" passes
            // with input 63; "0,63" fails on the zero input; "1,2,3" fails because the output text
            // "2,3" is not all digits.
            if (comma == std::string::npos || !ParseMilliseconds(value.substr(0, comma), kMaxReportBytes, input) ||
                input == 0 || (outputText != "none" && !ParseMilliseconds(outputText, kMaxReportBytes, output)))
            {
                error.Format("--report-bytes: needs <input>,<output> bytes (1 to %u, output also 0 or none)",
                             kMaxReportBytes);
                return false;
            }
            m_reportInputBytes = static_cast<int>(input);
            // An output length of 0 and no output report at all are different settings, so "none"
            // is stored as -1.
            m_reportOutputBytes = outputText == "none" ? -1 : static_cast<int>(output);
        }
        else if (HasPrefix(argument, kSpiStatusOption) || HasPrefix(argument, kSpiChunkOption))
        {
            const bool status = HasPrefix(argument, kSpiStatusOption);
            uint32_t value = 0;
            // Both options share this branch and its limit of 255; the flag status picks the
            // prefix, the message and the member that receives the value.
            if (!ParseMilliseconds(GetValue(argument, status ? kSpiStatusOption : kSpiChunkOption), 255, value))
            {
                error = status ? "--spi-status: needs a number up to 255" : "--spi-chunk: needs a number up to 255";
                return false;
            }
            (status ? m_spiStatus : m_spiChunk) = value;
        }
        else if (argument == kRegisterPortOption && !m_registerPort)
        {
            m_registerPort = true;
        }
        else if (HasPrefix(argument, kWireOption) && m_wire.empty())
        {
            m_wire = GetValue(argument, kWireOption);
            // Only an empty name is refused here, since it would mean the family's own wire; the
            // name itself is stored as text.
            if (m_wire.empty())
            {
                error = "--wire: needs ZeltoSerialV2, ZeltoSerialV1 or InfoteamSerial";
                return false;
            }
        }
        else if (HasPrefix(argument, kCanNodeOption))
        {
            const std::string value = GetValue(argument, kCanNodeOption);
            const size_t comma = value.find(',');
            uint32_t nodeId = 0;
            // "5," is refused by the last test, as nothing follows the comma. A node id of 0
            // passes the number parser and needs its own test.
            if (comma == std::string::npos || !ParseMilliseconds(value.substr(0, comma), kMaxCanNodeId, nodeId) ||
                nodeId == 0 || comma + 1 == value.size())
            {
                error.Format("--can-node: needs <node id 1 to %u>,<configuration file>", kMaxCanNodeId);
                return false;
            }
            // The options of the node's SDO server follow the file, each after a comma.
            SCanNode node{static_cast<uint8_t>(nodeId), value.substr(comma + 1), {}};
            // For "5,motor.cfg,unsized,drop@3" the text behind the id is
            // "motor.cfg,unsized,drop@3". The comma at position 9 splits it into the file
            // "motor.cfg" and the options "unsized,drop@3", so a file name cannot hold a comma.
            const size_t optionsStart = node.m_configFile.find(',');
            std::string options = optionsStart == std::string::npos ? "" : node.m_configFile.substr(optionsStart + 1);
            node.m_configFile = node.m_configFile.substr(0, optionsStart);
            // Catches "5,,unsized", where text follows the id but the file name is empty.
            if (node.m_configFile.empty())
            {
                error.Format("--can-node: needs <node id 1 to %u>,<configuration file>", kMaxCanNodeId);
                return false;
            }
            // The condition does not change inside the loop: it skips the loop when there are no
            // options, and the break after the last one ends it. A trailing comma leaves an empty
            // option, which ParseCanNodeOption refuses.
            while (optionsStart != std::string::npos)
            {
                const size_t next = options.find(',');
                if (!ParseCanNodeOption(options.substr(0, next), node.m_sdoOptions))
                {
                    error = "--can-node: options are unsized, abort@<request>[/<period>]:<code> and drop@<request>[/<period>]";
                    return false;
                }
                if (next == std::string::npos)
                {
                    break;
                }
                options = options.substr(next + 1);
            }
            // The loop variable hides the node being built, so the comparison uses nodeId. Two
            // nodes with one id could not be told apart on the same bus.
            for (const SCanNode& node : m_canNodes)
            {
                if (node.m_nodeId == nodeId)
                {
                    error.Format("--can-node: node id %u is given twice", nodeId);
                    return false;
                }
            }
            // The node joins the list only after its checks have passed; the move leaves the local
            // one without its content.
            m_canNodes.push_back(std::move(node));
        }
        else if (HasPrefix(argument, kCanHubOption) && m_canHub.empty())
        {
            m_canHub = GetValue(argument, kCanHubOption);
            uint32_t port = 0;
            // The port is parsed only to check it; the setting stays text, so that empty can mean
            // "not given".
            if (!ParseSimCanHubPort(m_canHub, port))
            {
                error = "--can-hub: needs the hub's port, 1 to 65535";
                return false;
            }
        }
        else if (HasPrefix(argument, kCanGatewayOption) && m_canGatewayPort == 0)
        {
            // Writes straight into the member, where 0 means no gateway. A port of 0 is refused,
            // so it cannot be mistaken for an option that was not given.
            if (!ParseSimCanHubPort(GetValue(argument, kCanGatewayOption), m_canGatewayPort))
            {
                error = "--can-gateway: needs the hub's port, 1 to 65535";
                return false;
            }
        }
        else if (HasPrefix(argument, kCanBitRateOption) && m_canBitRateCode < 0)
        {
            // A local is needed because the member is signed: -1 marks "not given", as 0 is a
            // bit-rate code that may be given.
            uint32_t code = 0;
            if (!ParseMilliseconds(GetValue(argument, kCanBitRateOption), kMaxCanBitRateCode, code))
            {
                error.Format("--can-bit-rate: needs a bit-rate code up to %u", kMaxCanBitRateCode);
                return false;
            }
            m_canBitRateCode = static_cast<int>(code);
        }
        else if (HasPrefix(argument, kFaultOption))
        {
            // Each --fault: adds to the plan, and AddFromText supplies the reason when it refuses
            // the text.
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
        else if (HasPrefix(argument, kProgramTimeOption))
        {
            // The number is a percentage, not a time. Zero passes and 1000 is the highest value
            // taken.
            if (!ParseMilliseconds(GetValue(argument, kProgramTimeOption), kMaxProgramTimePercent,
                                   m_flash.m_timePercent))
            {
                error.Format("--program-time: needs a percentage up to %u", kMaxProgramTimePercent);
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
            // Repeats of the guarded options end here as well as unknown ones. The argument is
            // made printable because it can hold arbitrary bytes.
            error = CStdStr("unknown or repeated argument: " + MakeSimPrintable(argument));
            return false;
        }
    }
    // The checks on combinations wait until the loop is done, so the order of the arguments does
    // not matter.
    const bool hasCan = !m_canNodes.empty();
    // This stands before the CAN branch because that branch returns and would skip it.
    if (!m_stateFile.empty() && (hasCan || !hasConfig))
    {
        error = "--state: is for the device of -cf:<file>";
        return false;
    }
    if (hasCan)
    {
        // Each node names its own configuration file, so -cf: is refused along with the other
        // transports.
        if (hasPipe || hasPty || hasUsb || hasUdp || hasHid || hasBridge || hasConfig || m_canGatewayPort != 0)
        {
            error = "--can-node: goes with --can-hub: and --pcap: only";
            return false;
        }
        // The capture is refused when --can-hub: names another hub, so it is taken only with the
        // simulator's own.
        if (hasCapture && (m_captureFile.empty() || !m_canHub.empty()))
        {
            error = "--pcap: needs a file and the simulator's own CAN hub (no --can-hub:)";
            return false;
        }
        m_mode = EMode::Can;
        return true;
    }
    // Reached only without nodes, as the CAN branch has returned by now.
    if (!m_canHub.empty())
    {
        error = "--can-hub: needs --can-node:";
        return false;
    }
    if (hasUdp && m_canGatewayPort != 0)
    {
        error = "--can-gateway: is for the serial lines";
        return false;
    }
    // The test is for 0 or more, so that code 0 counts as given.
    if (m_canBitRateCode >= 0 && m_canGatewayPort == 0)
    {
        error = "--can-bit-rate: needs --can-gateway:";
        return false;
    }
    // Adding the flags as integers gives the number of transports named: 0 for none, 2 for --pty
    // with --usb:. Only 1 passes, so the mode's initial value Pty does not stand in for a missing
    // choice.
    if (static_cast<int>(hasPipe) + static_cast<int>(hasPty) + static_cast<int>(hasUsb) + static_cast<int>(hasUdp) +
            static_cast<int>(hasHid) + static_cast<int>(hasBridge) !=
        1)
    {
        error = "give one of -pn:<pipe name>, --pty, --usb:<socket path>, --hid:<socket path>, "
                "--spi-bridge:<socket path> or --ethercat-udp:<address> (or --can-node:<node id>,<file>)";
        return false;
    }
    // Tested after the count, so the shared path is known to belong to the one transport that was
    // given.
    if ((hasHid || hasBridge) && m_hidSocketPath.empty())
    {
        error = "the HID socket path is empty";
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
    // inet_pton returns 1 only for a valid dotted address, so host names are refused. The
    // converted address is not kept; the text in m_udpAddress stays the setting.
    if (hasUdp && inet_pton(AF_INET, m_udpAddress.c_str(), &address) != 1)
    {
        error = "--ethercat-udp: needs an IPv4 address";
        return false;
    }
    // Returns before the checks that follow, because the configuration file is optional for this
    // transport alone.
    if (hasUdp)
    {
        // With a configuration file an EtherCAT slave with that object dictionary answers; without
        // one the transport only counts the datagrams.
        if (hasConfig && m_configFile.empty())
        {
            error = "give the configuration file with -cf:<file>";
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
    // Each of the next three options works only on a pseudo-terminal and is refused with another
    // serial or report transport instead of being ignored.
    if (m_registerPort && !hasPty)
    {
        error = "--register-port needs --pty";
        return false;
    }
    if (m_bootLoader && !hasPty)
    {
        error = "--boot-loader needs --pty";
        return false;
    }
    if (!m_bootMemoryFile.empty() && !hasPty)
    {
        error = "--boot-memory: needs --pty";
        return false;
    }
    if (hasPipe && m_pipeName.empty())
    {
        error = "the pipe name is empty";
        return false;
    }
    // Exactly one flag is set and UDP has already returned, so when the four tests fail the
    // transport must be the SPI bridge. A new transport needs a test of its own before that last
    // case.
    m_mode = hasPipe ? EMode::Pipe : hasPty ? EMode::Pty : hasUsb ? EMode::Usb : hasHid ? EMode::Hid : EMode::SpiBridge;
    return true;
}
