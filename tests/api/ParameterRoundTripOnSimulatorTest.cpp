// Every CiA 301 type a dictionary holds, at its edge values, goes up and comes back whole on
// every route that uploads: a simulated device holds each value, KMX2_ParameterUpload writes it
// into a DCF with a device description that lists one object per value, KMX2_ParameterDownload
// writes the DCF into a second simulated device in its fresh state, and the second device's
// objects equal the first's byte for byte (both read with KMX2_GetObject). Python's configparser
// reads every written value, which must name the device's bytes. Each type group runs alone, so
// that a fault of one type does not hide the others, and all of them run together.
#include "api/Tarvex.h"
#include "core/platform/ModuleVersion.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/api/SimulatedBrel.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/SimulatedCanBus.h"
#include "tests/support/SimulatorModels.h"
#include "tests/support/StandardOutputLogSettings.h"
#include "tests/support/ToolRun.h"
#include "tests/support/UsbNodeStandin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes LittleEndian(uint64_t value, size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    return bytes;
}

Bytes Real64Bytes(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return LittleEndian(bits, 8);
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Counting(size_t size, unsigned step)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i * step + (i >> 8));
    }
    return bytes;
}

// The value kinds: how the simulator's configuration, the device description and a DCF write it.
enum class EKind
{
    Integer,
    Real,
    VisibleString,
    Bytes
};

struct SType
{
    const char* simulatorType;
    const char* descriptionType;
    EKind kind;
    // The value the fresh device starts with (in the simulator's form), unlike every edge value.
    const char* freshValue;
    bool isSigned;
    // The runs of one type group: the integers go together.
    const char* group;
};

const SType kBoolean{"Boolean", "BOOLEAN", EKind::Integer, "1", false, "BOOLEAN"};
const SType kInteger8{"Int8", "SINT", EKind::Integer, "5", true, "INTEGER"};
const SType kInteger16{"Int16", "INT", EKind::Integer, "5", true, "INTEGER"};
const SType kInteger32{"Int32", "DINT", EKind::Integer, "5", true, "INTEGER"};
const SType kInteger64{"Int64", "LINT", EKind::Integer, "5", true, "INTEGER"};
const SType kUnsigned8{"UInt8", "USINT", EKind::Integer, "5", false, "INTEGER"};
const SType kUnsigned16{"UInt16", "UINT", EKind::Integer, "5", false, "INTEGER"};
const SType kUnsigned32{"UInt32", "UDINT", EKind::Integer, "5", false, "INTEGER"};
const SType kUnsigned64{"UInt64", "ULINT", EKind::Integer, "5", false, "INTEGER"};
const SType kReal32{"Float", "REAL32", EKind::Real, "7.5", true, "REAL32"};
const SType kReal64{"Real64", "REAL64", EKind::Real, "7.5", true, "REAL64"};
const SType kVisibleString{"String", "VISIBLE_STRING", EKind::VisibleString, "\"fresh\"", false, "VISIBLE_STRING"};
const SType kOctetString{"OctetString", "OCTET_STRING", EKind::Bytes, "hex:A5A5", false, "OCTET_STRING"};
const SType kUnicodeString{"UnicodeString", "UNICODE_STRING", EKind::Bytes, "hex:66007200", false, "UNICODE_STRING"};
const SType kDomain{"Domain", "DOMAIN", EKind::Bytes, "hex:A5A5", false, "DOMAIN"};

// One object of the device: its type, the largest value it takes (strings and domains), and the
// edge value the first device holds. An empty value is the fresh device's too: no write carries
// 0 bytes.
struct SEdge
{
    uint16_t index;
    uint8_t subIndex;
    const SType* type;
    Bytes value;
    uint32_t maxSize = 0;
};

std::vector<SEdge> EdgeValues()
{
    return {
        {0x2300, 1, &kBoolean, LittleEndian(0, 1)},
        {0x2300, 2, &kBoolean, LittleEndian(1, 1)},
        {0x2301, 1, &kInteger8, LittleEndian(0x80, 1)},
        {0x2301, 2, &kInteger8, LittleEndian(0x7F, 1)},
        {0x2301, 3, &kInteger8, LittleEndian(static_cast<uint8_t>(-1), 1)},
        {0x2302, 1, &kInteger16, LittleEndian(0x8000, 2)},
        {0x2302, 2, &kInteger16, LittleEndian(0x7FFF, 2)},
        {0x2302, 3, &kInteger16, LittleEndian(static_cast<uint16_t>(-1234), 2)},
        {0x2303, 1, &kInteger32, LittleEndian(0x80000000, 4)},
        {0x2303, 2, &kInteger32, LittleEndian(0x7FFFFFFF, 4)},
        {0x2303, 3, &kInteger32, LittleEndian(static_cast<uint32_t>(-1), 4)},
        {0x2304, 1, &kInteger64, LittleEndian(0x8000000000000000, 8)},
        {0x2304, 2, &kInteger64, LittleEndian(0x7FFFFFFFFFFFFFFF, 8)},
        {0x2304, 3, &kInteger64, LittleEndian(static_cast<uint64_t>(-1234567890123LL), 8)},
        {0x2305, 1, &kUnsigned8, LittleEndian(0, 1)},
        {0x2305, 2, &kUnsigned8, LittleEndian(0xFF, 1)},
        {0x2306, 1, &kUnsigned16, LittleEndian(0, 2)},
        {0x2306, 2, &kUnsigned16, LittleEndian(0xFFFF, 2)},
        {0x2307, 1, &kUnsigned32, LittleEndian(0, 4)},
        {0x2307, 2, &kUnsigned32, LittleEndian(0xFFFFFFFF, 4)},
        {0x2308, 1, &kUnsigned64, LittleEndian(0, 8)},
        {0x2308, 2, &kUnsigned64, LittleEndian(~uint64_t{0}, 8)},
        // REAL32: lowest, largest, NaN, the smallest subnormal, a negative value, 0.123456 and
        // 1e-7 (which three decimals lose), minus zero and infinity.
        {0x2309, 1, &kReal32, LittleEndian(0xFF7FFFFF, 4)},
        {0x2309, 2, &kReal32, LittleEndian(0x7F7FFFFF, 4)},
        {0x2309, 3, &kReal32, LittleEndian(0x7FC00000, 4)},
        {0x2309, 4, &kReal32, LittleEndian(0x00000001, 4)},
        {0x2309, 5, &kReal32, LittleEndian(0xBFA00000, 4)},
        {0x2309, 6, &kReal32, LittleEndian(0x3DFCD680, 4)},
        {0x2309, 7, &kReal32, LittleEndian(0x33D6BF95, 4)},
        {0x2309, 8, &kReal32, LittleEndian(0x80000000, 4)},
        {0x2309, 9, &kReal32, LittleEndian(0x7F800000, 4)},
        // REAL64: the same edges, -1.25e-300 as the negative one.
        {0x230A, 1, &kReal64, LittleEndian(0xFFEFFFFFFFFFFFFF, 8)},
        {0x230A, 2, &kReal64, LittleEndian(0x7FEFFFFFFFFFFFFF, 8)},
        {0x230A, 3, &kReal64, LittleEndian(0x7FF8000000000000, 8)},
        {0x230A, 4, &kReal64, LittleEndian(0x0000000000000001, 8)},
        {0x230A, 5, &kReal64, Real64Bytes(-1.25e-300)},
        {0x230A, 6, &kReal64, Real64Bytes(0.1)},
        {0x230A, 7, &kReal64, LittleEndian(0x8000000000000000, 8)},
        {0x230A, 8, &kReal64, LittleEndian(0xFFF0000000000000, 8)},
        // Strings: empty, short, longer than any fixed buffer, with a Latin-1 letter.
        {0x230B, 1, &kVisibleString, {}, 600},
        {0x230B, 2, &kVisibleString, Text("Axis 1"), 600},
        {0x230B, 3, &kVisibleString, Bytes(600, 'x'), 600},
        {0x230B, 4, &kVisibleString, Text("Z\xE9lto"), 600},
        // Octet strings: every byte value, and zeros at both ends. (Values of up to 4 bytes go
        // expedited, which this command set carries as 4 bytes whatever the object's length.)
        {0x230C, 1, &kOctetString, Counting(256, 1), 256},
        {0x230C, 2, &kOctetString, Bytes{0, 0x01, 0x7F, 0xFF, 0}, 256},
        // "Zélto €" in UTF-16 code units, low byte first.
        {0x230D, 1, &kUnicodeString, Bytes{'Z', 0, 0xE9, 0, 'l', 0, 't', 0, 'o', 0, ' ', 0, 0xAC, 0x20}, 64},
        {0x230E, 1, &kDomain, Counting(1000, 7), 1000},
    };
}

// The simulator's lines of the objects: each record's sub-index 0, then its entries with their
// fresh values (empty for an empty edge value).
std::string SimulatorLines(const std::vector<SEdge>& edges)
{
    std::ostringstream lines;
    std::map<uint16_t, int> counts;
    for (const SEdge& edge : edges)
    {
        ++counts[edge.index];
    }
    for (const auto& [index, count] : counts)
    {
        lines << "Object 0x" << std::hex << index << std::dec << " 0 UInt8 const " << count << "\n";
    }
    for (const SEdge& edge : edges)
    {
        lines << "Object 0x" << std::hex << edge.index << std::dec << " " << int{edge.subIndex} << " "
              << edge.type->simulatorType << " rw "
              << (!edge.value.empty()                           ? edge.type->freshValue
                  : edge.type->kind == EKind::VisibleString ? "\"\""
                                                                : "hex:");
        if (edge.maxSize != 0)
        {
            lines << " size=" << edge.maxSize;
        }
        lines << "\n";
    }
    return lines.str();
}

// The device description of the Brel package with the objects in place of the Brel's.
std::string DeviceDescription(const std::vector<SEdge>& edges)
{
    std::ostringstream parameters;
    std::map<uint16_t, int> counts;
    for (const SEdge& edge : edges)
    {
        ++counts[edge.index];
    }
    char index[8];
    for (const auto& [number, count] : counts)
    {
        std::snprintf(index, sizeof(index), "%.4X", number);
        parameters << "<structuredParameter uniqueID=\"R" << index << "\"><index>0x" << index
                   << "</index><label lang=\"en\">Values " << index
                   << "</label><objectCode>RECORD</objectCode></structuredParameter>\n"
                   << "<parameter uniqueID=\"P" << index << "_0\"><index>0x" << index
                   << "</index><subIndex>0</subIndex><label lang=\"en\">Highest sub-index supported</label>"
                   << "<dataType><type>USINT</type></dataType><access>const</access><defaultValue>" << count
                   << "</defaultValue></parameter>\n";
    }
    for (const SEdge& edge : edges)
    {
        std::snprintf(index, sizeof(index), "%.4X", edge.index);
        parameters << "<parameter uniqueID=\"P" << index << "_" << int{edge.subIndex} << "\"><index>0x" << index
                   << "</index><subIndex>" << int{edge.subIndex} << "</subIndex><label lang=\"en\">"
                   << edge.type->descriptionType << " " << int{edge.subIndex} << "</label><dataType><type>"
                   << edge.type->descriptionType << "</type></dataType><access>rw</access>"
                   << (edge.type->kind == EKind::Integer || edge.type->kind == EKind::Real
                           ? "<defaultValue>0</defaultValue>"
                           : "")
                   << "<objFlags>0</objFlags></parameter>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ISO15745ProfileContainer><Profile><ProfileHeader><ProfileName>Brel</ProfileName></ProfileHeader>"
           "<ProfileBody><DeviceIdentity><vendorName>Zelto</vendorName><productName>BREL Drive</productName>"
           "<version versionType=\"SW\">0x0100</version><version versionType=\"HW\">0x0200</version>"
           "<version versionType=\"APPNB\">1</version><version versionType=\"APPVER\">0x0000</version>"
           "</DeviceIdentity><DeviceManager><userLevelList/></DeviceManager><DeviceHardware/>"
           "<ApplicationProcess><parameterList>\n" +
           parameters.str() + "</parameterList></ApplicationProcess></ProfileBody></Profile></ISO15745ProfileContainer>\n";
}

// The sections and keys of a DCF as python3's configparser reads it (values in UTF-8).
using SDcfSections = std::map<std::string, std::map<std::string, std::string>>;
SDcfSections ReadWithConfigparser(const std::string& path, const CTemporaryFolder& folder)
{
    SDcfSections sections;
    const std::string script = std::string(TARVEX_TEST_SOURCE_DIR) + "/tests/exportimport/formats/dcf/read_dcf.py";
    if (RunTool({"/usr/bin/python3", script, path}, folder.PathOf("dcf.out"), folder.PathOf("dcf.err")) != 0)
    {
        ADD_FAILURE() << "configparser: " << folder.ReadFile("dcf.err");
        return sections;
    }
    std::istringstream lines(folder.ReadFile("dcf.out"));
    std::string section;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("S\t", 0) == 0)
        {
            section = line.substr(2);
        }
        else if (line.rfind("K\t", 0) == 0)
        {
            const size_t tab = line.find('\t', 2);
            if (tab != std::string::npos)
            {
                sections[section][line.substr(2, tab - 2)] = line.substr(tab + 1);
            }
        }
    }
    return sections;
}

std::string HexPairs(const Bytes& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const uint8_t byte : bytes)
    {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

// What the value text of a DCF must read as for the device's bytes, in an outside reader's terms:
// integers in decimal or 0x hexadecimal (signed types with a minus sign), BOOLEAN as 0 or 1, REAL
// as a decimal number (or nan, inf) that gives the same bits, strings as their characters and
// the other byte values as pairs of hexadecimal digits. Empty when the text does.
std::string CheckDcfText(const SEdge& edge, const Bytes& device, std::string text)
{
    std::ostringstream problem;
    switch (edge.type->kind)
    {
    case EKind::Integer:
    {
        if (edge.type == &kBoolean && text != "0" && text != "1")
        {
            return "BOOLEAN written \"" + text + "\", not 0 or 1";
        }
        const bool negative = !text.empty() && text[0] == '-';
        if (negative && !edge.type->isSigned)
        {
            return "an unsigned value written negative";
        }
        char* end = nullptr;
        errno = 0;
        const uint64_t number = negative ? static_cast<uint64_t>(std::strtoll(text.c_str(), &end, 0))
                                         : std::strtoull(text.c_str(), &end, 0);
        if (text.empty() || *end != '\0' || errno != 0)
        {
            return "\"" + text + "\" is not an integer";
        }
        // A signed value read as written must fit the type: two's complement in hexadecimal reads
        // as a large positive number elsewhere.
        const size_t size = device.size();
        if (edge.type->isSigned && !negative && size < 8 && number >= (uint64_t{1} << (8 * size - 1)))
        {
            return "\"" + text + "\" reads as a positive number beyond the signed type";
        }
        if (LittleEndian(number, size) != device)
        {
            return "\"" + text + "\" is not the device's value " + HexPairs(device);
        }
        return "";
    }
    case EKind::Real:
    {
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0')
        {
            return "\"" + text + "\" is not a number";
        }
        Bytes bits;
        if (device.size() == 4)
        {
            const float single = static_cast<float>(number);
            uint32_t word = 0;
            std::memcpy(&word, &single, sizeof(word));
            bits = LittleEndian(word, 4);
        }
        else
        {
            bits = Real64Bytes(number);
        }
        const bool bothNaN = std::isnan(number) && (device == LittleEndian(0x7FC00000, 4) ||
                                                     device == LittleEndian(0x7FF8000000000000, 8));
        return bits == device || bothNaN ? "" : "\"" + text + "\" is not the device's value " + HexPairs(device);
    }
    case EKind::VisibleString:
    {
        // The reader decodes the file as cp1252 and prints UTF-8: Latin-1 letters take two bytes.
        std::string expected;
        for (const uint8_t byte : device)
        {
            if (byte < 0x80)
            {
                expected += static_cast<char>(byte);
            }
            else
            {
                expected += static_cast<char>(0xC0 | (byte >> 6));
                expected += static_cast<char>(0x80 | (byte & 0x3F));
            }
        }
        return text == expected ? "" : "\"" + text + "\" is not the device's text";
    }
    case EKind::Bytes:
    {
        std::string digits;
        for (const char character : text)
        {
            if (character != ' ')
            {
                digits += static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
            }
        }
        return digits == HexPairs(device) ? "" : "\"" + text + "\" is not " + HexPairs(device);
    }
    }
    return "unknown kind";
}

CStdStr HostKey()
{
    CStdStr name = CStdStr("ParameterExportsHost ") + GetModuleFileVersion(PARAMETER_EXPORTS_HOST);
    name.Trim();
    return CStdStr("Software\\Zelto\\") + name;
}

// The type groups of the runs, and all types together (null).
const char* const kTypeGroups[] = {nullptr,        "BOOLEAN",      "INTEGER",        "REAL32",
                                   "REAL64",       "VISIBLE_STRING", "OCTET_STRING", "UNICODE_STRING",
                                   "DOMAIN"};

// The routes that upload: the families of the parameter exports over "ZELTO SERIAL V2" on RS232,
// through the C host; over "CANopen" on a stand-in adapter, the simulator a node on the simulated
// bus, and over USB, the simulator behind a stand-in HID device, both through the exports in this
// process.
enum class ELine
{
    Rs232,
    Can,
    Usb
};
struct SRoute
{
    const char* name;
    const char* family;
    ELine line;
};
const SRoute kRoutes[] = {{"BREL_RS232", "BREL", ELine::Rs232},     {"PRAX2_RS232", "PRAX2", ELine::Rs232},
                          {"BREL_CANopen", "BREL", ELine::Can},     {"PRAX2_CANopen", "PRAX2", ELine::Can},
                          {"PRAX2_USB", "PRAX2", ELine::Usb}};
constexpr DWORD kNodeId = 5;

void PrintTo(const SRoute& route, std::ostream* stream)
{
    *stream << route.name;
}

using SRun = std::tuple<SRoute, const char*>;

std::string RunName(const ::testing::TestParamInfo<SRun>& info)
{
    const char* group = std::get<1>(info.param);
    return std::string(std::get<0>(info.param).name) + "_" + (group != nullptr ? group : "EVERY_TYPE");
}

// A run on a route's device with the objects of a type group, as one upload and one download.
class ParameterRoundTripOnSimulatorTest : public ::testing::TestWithParam<SRun>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteStandardOutputLogSettings("Parameter", "+Info, +Error, +Warning", HostKey()));
        for (const SEdge& edge : EdgeValues())
        {
            const char* group = std::get<1>(GetParam());
            if (group == nullptr || std::strcmp(group, edge.type->group) == 0)
            {
                m_edges.push_back(edge);
            }
        }
        // The family's own package with a device description of the objects.
        const PackageFixture::SFamilyFixture family = PackageFixture::FamilyFixture(Route().family);
        m_packages.CopyFixture(family.fixture, "every-type");
        m_packages.WriteFile("every-type/" + family.firmwareFolder + "/Parameter/DeviceDescription.xdd",
                             DeviceDescription(m_edges));
        m_package = m_packages.BuildTree("every-type");
    }

    void TearDown() override { Stop(); }

    const SRoute& Route() const { return std::get<0>(GetParam()); }

    // The Brel model with the package's objects.
    std::string ModelText() const
    {
        std::ifstream objects(PackageFixture::FixtureFolder("brel-objects.sim"));
        std::stringstream model;
        model << SimulatorModelText("brel.sim") << objects.rdbuf() << SimulatorLines(m_edges);
        return model.str();
    }

    // A simulated Brel with the objects in their fresh state (and a state file of its own on the
    // serial line).
    void Start(const std::string& stateName)
    {
        switch (Route().line)
        {
        case ELine::Rs232:
            m_simulator = std::make_unique<CSimulatedBrel>();
            ASSERT_TRUE(m_simulator->Start("\\Device\\BrelSimulator", {"--state:" + m_packages.PathOf(stateName)},
                                           SimulatorLines(m_edges)))
                << m_simulator->Process().GetErrorOutput();
            return;
        case ELine::Can:
        {
            if (m_bus == nullptr)
            {
                m_bus = std::make_unique<CSimulatedCanBus>();
                ASSERT_TRUE(m_bus->Start());
                m_bus->WriteAdapters("vci | USB-to-CAN V2 | HW000001 | 2 | HS\n");
            }
            m_node = std::make_unique<CSimulatorProcess>();
            const std::string file = m_node->WriteFile("node.sim", ModelText());
            ASSERT_TRUE(m_node->Start({"--can-hub:" + std::to_string(m_bus->GetPort()),
                                       "--can-node:" + std::to_string(kNodeId) + "," + file}));
            std::string printed;
            ASSERT_TRUE(m_node->ReadLine(printed, 5000)) << m_node->GetErrorOutput();
            return;
        }
        case ELine::Usb:
            m_usb = std::make_unique<CUsbNodeStandin>();
            m_usb->SetModelText(ModelText());
            ASSERT_TRUE(m_usb->Plug(CUsbNodeStandin::EKind::Hid, "1-3", "1234", "7E01"));
            return;
        }
    }

    void Stop()
    {
        KMX2_CloseAllDevices(nullptr);
        m_simulator.reset();
        if (m_node != nullptr)
        {
            int exitCode = 0;
            m_node->Stop(SIGTERM, 5000, exitCode);
            m_node.reset();
        }
        m_usb.reset();
    }

    HANDLE Open()
    {
        switch (Route().line)
        {
        case ELine::Rs232:
            return OpenExportedDevice(Route().family, "ZELTO SERIAL V2", "RS232", m_simulator->Port());
        case ELine::Usb:
            return OpenExportedDevice(Route().family, "ZELTO SERIAL V2", "USB", "USB0");
        case ELine::Can:
            break;
        }
        HANDLE handle = OpenExportedDevice(Route().family, "CANopen", "IXXAT_USB-to-CAN V2 0", "CAN0");
        DWORD code = 0;
        if (handle == nullptr || !KMX2_SetNodeId(handle, kNodeId, &code))
        {
            ADD_FAILURE() << "node id: 0x" << std::hex << code;
            return nullptr;
        }
        // The hub relays to a new client from its next round on: the node answers within a
        // bounded number of tries.
        BYTE deviceType[4] = {};
        DWORD read = 0;
        for (int attempt = 0; attempt < 10 && !KMX2_GetObject(handle, 0x1000, 0, deviceType, 4, &read, &code);
             ++attempt)
        {
        }
        return handle;
    }

    // KMX2_ParameterUpload or KMX2_ParameterDownload of the file, through the C host on RS232;
    // true, else what the caller got.
    bool Upload(const std::string& file, std::string& failure)
    {
        if (Route().line == ELine::Rs232)
        {
            return RunHost({"upload", m_package, file, "Line builder", "Every type", "0", "0"}, failure) == 0;
        }
        HANDLE handle = Open();
        std::string package = m_package;
        std::string target = file;
        char author[] = "Line builder";
        char description[] = "Every type";
        DWORD code = 0;
        const bool result = handle != nullptr && KMX2_ParameterUpload(handle, package.data(), target.data(), author,
                                                                      description, 0, 0, &code);
        failure = "result 0x" + ToHex(code);
        KMX2_CloseAllDevices(nullptr);
        return result;
    }

    bool Download(const std::string& file, std::string& failure)
    {
        if (Route().line == ELine::Rs232)
        {
            return RunHost({"download", file, "0", "0"}, failure) == 0;
        }
        HANDLE handle = Open();
        std::string source = file;
        DWORD code = 0;
        const bool result = handle != nullptr && KMX2_ParameterDownload(handle, source.data(), 0, 0, &code);
        failure = "result 0x" + ToHex(code);
        KMX2_CloseAllDevices(nullptr);
        return result;
    }

    static std::string ToHex(DWORD code)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%X", static_cast<unsigned>(code));
        return text;
    }

    // Every object's bytes as the device gives them.
    std::map<uint32_t, Bytes> ReadAll(HANDLE handle)
    {
        std::map<uint32_t, Bytes> values;
        for (const SEdge& edge : m_edges)
        {
            Bytes bytes(2048, 0);
            DWORD read = 0;
            DWORD code = 0;
            EXPECT_TRUE(KMX2_GetObject(handle, edge.index, edge.subIndex, bytes.data(),
                                       static_cast<DWORD>(bytes.size()), &read, &code))
                << std::hex << edge.index << "." << int{edge.subIndex} << ": 0x" << code;
            bytes.resize(std::min<size_t>(read, bytes.size()));
            values[Key(edge)] = bytes;
        }
        return values;
    }

    int RunHost(const std::vector<std::string>& arguments, std::string& output)
    {
        std::vector<std::string> command = {PARAMETER_EXPORTS_HOST, Route().family, m_simulator->Port()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const int exitCode = RunTool(command, m_packages.PathOf("host.out"), m_packages.PathOf("host.err"),
                                     std::chrono::seconds(120));
        output = m_packages.ReadFile("host.out") + m_packages.ReadFile("host.err");
        return exitCode;
    }

    static uint32_t Key(const SEdge& edge) { return uint32_t{edge.index} << 8 | edge.subIndex; }

    CTemporarySettingsRoot m_root;
    PackageFixture::CPackageFolder m_packages;
    std::vector<SEdge> m_edges;
    std::string m_package;
    std::unique_ptr<CSimulatedBrel> m_simulator;
    std::unique_ptr<CSimulatedCanBus> m_bus;
    std::unique_ptr<CSimulatorProcess> m_node;
    std::unique_ptr<CUsbNodeStandin> m_usb;
};
} // namespace

TEST_P(ParameterRoundTripOnSimulatorTest, EveryTypeAtItsEdgesComesBackBitForBit)
{
    ASSERT_NO_FATAL_FAILURE(Start("first.state"));
    HANDLE first = Open();
    ASSERT_NE(first, nullptr);
    for (const SEdge& edge : m_edges)
    {
        if (edge.value.empty())
        {
            continue;
        }
        DWORD written = 0;
        DWORD code = 0;
        Bytes value = edge.value;
        EXPECT_TRUE(KMX2_SetObject(first, edge.index, edge.subIndex, value.data(), static_cast<DWORD>(value.size()),
                                   &written, &code))
            << std::hex << edge.index << "." << int{edge.subIndex} << ": 0x" << code;
    }
    const std::map<uint32_t, Bytes> uploaded = ReadAll(first);
    for (const SEdge& edge : m_edges)
    {
        ASSERT_EQ(uploaded.at(Key(edge)), edge.value) << std::hex << edge.index << "." << int{edge.subIndex};
    }
    KMX2_CloseAllDevices(nullptr);

    const std::string dcf = m_packages.PathOf("every-type.dcf");
    std::string output;
    ASSERT_TRUE(Upload(dcf, output)) << output;
    Stop();

    // Each value as an outside reader of the file sees it.
    const SDcfSections sections = ReadWithConfigparser(dcf, m_packages);
    for (const SEdge& edge : m_edges)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "%.4Xsub%X", edge.index, edge.subIndex);
        const auto section = sections.find(name);
        ASSERT_NE(section, sections.end()) << name;
        // An empty value may be written as none.
        const auto value = section->second.find("ParameterValue");
        if (value == section->second.end())
        {
            EXPECT_TRUE(uploaded.at(Key(edge)).empty()) << name << " has no ParameterValue";
            continue;
        }
        EXPECT_EQ(CheckDcfText(edge, uploaded.at(Key(edge)), value->second), "") << name << " " << edge.type->descriptionType;
    }

    ASSERT_NO_FATAL_FAILURE(Start("second.state"));
    EXPECT_TRUE(Download(dcf, output)) << output;
    HANDLE second = Open();
    ASSERT_NE(second, nullptr);
    const std::map<uint32_t, Bytes> downloaded = ReadAll(second);
    for (const SEdge& edge : m_edges)
    {
        EXPECT_EQ(HexPairs(downloaded.at(Key(edge))), HexPairs(uploaded.at(Key(edge))))
            << std::hex << edge.index << "." << int{edge.subIndex} << " " << edge.type->descriptionType;
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, ParameterRoundTripOnSimulatorTest,
                         ::testing::Combine(::testing::ValuesIn(kRoutes), ::testing::ValuesIn(kTypeGroups)),
                         RunName);
