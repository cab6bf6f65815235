// The records of the DCF sections that the CANopen parameter files read and write beside the
// object dictionary: CDeviceCommissioning ([DeviceComissioning], spelled so), CComments
// ([Comments]), CDummyUsage ([DummyUsage]) and CToolInfos ([ToolInfos]).
#pragma once

#include "core/text/StdStr.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CDeviceCommissioning
{
public:
    CDeviceCommissioning() = default;
    virtual ~CDeviceCommissioning() = default;

    void SetNodeName(const CStdStr& name) { NodeName = name; }
    void SetNetworkName(const CStdStr& name) { NetworkName = name; }

    uint8_t CANopenManager = 0;
    uint8_t NodeID = 0;
    CStdStr NetworkName;
    CStdStr NodeName;
    uint32_t LSS_SerialNumber = 0;
    uint32_t NetNumber = 0;
    uint32_t Baudrate = 0;  // kbit/s
};

class CComments
{
public:
    CComments();
    virtual ~CComments();
    CComments(const CComments&) = delete;
    CComments& operator=(const CComments&) = delete;

    void AddLine(const CStdStr& line);
    // Empties the lines; the count of the key "Lines" stays.
    void RemoveAll();
    // In the first line that holds the search text anywhere: its last (line length - search text
    // length) characters without surrounding blanks. False, value untouched, when no line holds it.
    bool FindValue(const CStdStr& search, CStdStr* value) const;

    const std::vector<std::unique_ptr<CStdStr>>& GetLines() const { return m_lines; }

    uint16_t lineCount = 0;  // the value of the key "Lines"

private:
    std::vector<std::unique_ptr<CStdStr>> m_lines;
};

class CDummyUsage
{
public:
    CDummyUsage() = default;
    virtual ~CDummyUsage() = default;

    // Dummy0001 .. Dummy0007.
    std::array<uint8_t, 7> dummies{};
};

class CToolInfos
{
public:
    CToolInfos() = default;
    virtual ~CToolInfos() = default;

    void SetToolVersion(const CStdStr& version) { ToolVersion = version; }

    CStdStr ToolVersion;
};
