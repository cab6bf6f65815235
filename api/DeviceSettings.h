// CDeviceSettings: one entry of the open-device dialog's selection list, a combination of virtual
// device, device, protocol stack, interface and port with its default settings and the baud rates
// it offers. An entry whose lower names are empty stands for a level that offers nothing below it.
#pragma once

#include "api/ProtocolStackSettings.h"
#include "core/text/StdStr.h"

#include <array>
#include <cstddef>
#include <vector>

// The name levels of an entry, from the top.
enum class EDeviceLevel : size_t
{
    VirtualDevice,
    Device,
    ProtocolStack,
    Interface,
    Port,
};
constexpr size_t kDeviceLevelCount = 5;

class CDeviceSettings
{
public:
    // Every name one blank until the names are set; default settings 0 and 0; no baud rates.
    CDeviceSettings();
    virtual ~CDeviceSettings();
    CDeviceSettings(const CDeviceSettings&) = default;
    CDeviceSettings& operator=(const CDeviceSettings&) = default;

    void SetNames(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                  const CStdStr& interfaceName, const CStdStr& portName);
    const CStdStr& GetName(EDeviceLevel level) const { return m_names[static_cast<size_t>(level)]; }

    CProtocolStackSettings& GetDefaultSettings() { return m_defaultSettings; }
    const CProtocolStackSettings& GetDefaultSettings() const { return m_defaultSettings; }

    // The baud-rate choices, in the order added.
    void AddBaudrate(const CProtocolStackSettings& settings) { m_baudrates.push_back(settings); }
    void ClearBaudrates() { m_baudrates.clear(); }
    const std::vector<CProtocolStackSettings>& GetBaudrates() const { return m_baudrates; }

private:
    std::array<CStdStr, kDeviceLevelCount> m_names;
    CProtocolStackSettings m_defaultSettings;
    std::vector<CProtocolStackSettings> m_baudrates;
};
