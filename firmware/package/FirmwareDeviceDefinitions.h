// CFirmwareDeviceDefinitions: the families that a download code path knows, as an ordered table of
// definitions, and the lookup of the family whose firmware folder an open package holds.
// The device-level table knows Kora4; CFirmwareTarvexDefinitions, the product-level table, knows
// Prax2 and Brel.
#pragma once

#include "firmware/package/FirmwareDeviceDefinition.h"

#include <memory>
#include <vector>

class CFirmwareFile;

class CFirmwareDeviceDefinitions
{
public:
    // Filled with the device-level table.
    CFirmwareDeviceDefinitions();
    virtual ~CFirmwareDeviceDefinitions();
    CFirmwareDeviceDefinitions(const CFirmwareDeviceDefinitions&) = delete;
    CFirmwareDeviceDefinitions& operator=(const CFirmwareDeviceDefinitions&) = delete;

    virtual void Clear();
    // Replaces the list by the class's table.
    virtual void Fill();

    // Drops the definitions of every other family than the device's (all of them for an empty
    // name).
    void KeepDevice(const CStdStr& deviceName);

    // The first definition, in list order, whose folder the package holds (the table keeps it);
    // null without a package, with an empty list or when no folder matches.
    const CFirmwareDeviceDefinition* FindDefinition(const CFirmwareFile* package) const;

protected:
    std::vector<std::unique_ptr<CFirmwareDeviceDefinition>> m_definitions;
};

class CFirmwareTarvexDefinitions : public CFirmwareDeviceDefinitions
{
public:
    // Filled with the product-level table.
    CFirmwareTarvexDefinitions();

    void Fill() override;
};
