/*
 * Keeps an ordered list of family definitions that each class fills with its own rows, that can be
 * narrowed to one device, and that is searched for the first family whose folder an open package
 * holds.
 */
#include "firmware/package/FirmwareDeviceDefinitions.h"

#include "firmware/package/FirmwareFile.h"

CFirmwareDeviceDefinitions::CFirmwareDeviceDefinitions()
{
    // A virtual call in a constructor does not reach a derived class, so each constructor names
    // the Fill it runs.
    CFirmwareDeviceDefinitions::Fill();
}

CFirmwareDeviceDefinitions::~CFirmwareDeviceDefinitions() = default;

void CFirmwareDeviceDefinitions::Clear()
{
    m_definitions.clear();
}

void CFirmwareDeviceDefinitions::Fill()
{
    Clear();
    m_definitions.push_back(
        std::make_unique<CFirmwareDeviceDefinition>("Kora4Firmware1", "Kora4Code.vbn", "Kora4Code.vbnc"));
}

void CFirmwareDeviceDefinitions::KeepDevice(const CStdStr& deviceName)
{
    std::erase_if(m_definitions, [&deviceName](const std::unique_ptr<CFirmwareDeviceDefinition>& definition)
                  { return !definition->IsForDevice(deviceName); });
}

const CFirmwareDeviceDefinition* CFirmwareDeviceDefinitions::FindDefinition(const CFirmwareFile* package) const
{
    if (package == nullptr)
    {
        return nullptr;
    }
    // The pointer handed out belongs to the list and ends with the next Clear, Fill or KeepDevice
    // that drops it.
    for (const std::unique_ptr<CFirmwareDeviceDefinition>& definition : m_definitions)
    {
        if (!package->FindStoragePath(definition->GetFolderName()).empty())
        {
            return definition.get();
        }
    }
    return nullptr;
}

CFirmwareTarvexDefinitions::CFirmwareTarvexDefinitions()
{
    // The base constructor has already entered its own row; Fill clears that first.
    CFirmwareTarvexDefinitions::Fill();
}

void CFirmwareTarvexDefinitions::Fill()
{
    Clear();
    m_definitions.push_back(
        std::make_unique<CFirmwareTarvexDefinition>("Prax2Firmware1", "Prax2Code.vbn", "Prax2Code.vbnc"));
    m_definitions.push_back(std::make_unique<CFirmwareTarvexDefinition>("BrelFirmware1", "BrelCode.vbn", "BrelCode.vbnc"));
}
