// CCANopenParameterDevice: the parameter device of every device whose parameters are CANopen
// objects, and the device of a family the factory does not know. It adds the PDO mapping rule
// that every CANopen family shares, the network name and serial number that the CANopen jobs
// write into their files, the hooks through which a family names its fieldbus, its controller
// type and the versions a dictionary entry carries, and plain object accessors.
#pragma once

#include "exportimport/engine/ParameterDevice.h"

#include <cstdint>

class CCANopenParameterDevice : public CParameterDevice
{
public:
    // No rules and no converters until a family (or CreateParameterExceptions) builds them.
    CCANopenParameterDevice();

    std::unique_ptr<CParameterDevice> Clone() const override;
    void AddClassTag() override;
    // The PDO mapping rule alone.
    int CreateParameterExceptions() override;

    // "Network %i" of the network the commands go to; 0 without a wrapper.
    virtual int GetNetworkName(CStdStr& name);
    // The LSS serial number (0x1018 sub 4); 0 without a wrapper.
    virtual int GetSerialNumber(uint32_t& serialNumber);
    // The variant texts of a description template; a plain CANopen device has none (0).
    virtual int GetFieldbus(CStdStr& text);
    virtual int GetControllerType(CStdStr& text);
    // Fills the words of the version record that the entry carries; a plain CANopen device
    // knows no version objects and leaves the record as it is (1).
    virtual int GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version);

    // One object's bytes through the wrapper; 0 without a wrapper.
    int ReadObjectData(uint16_t index, uint8_t subIndex, void* data, uint32_t size, uint32_t* errorCode);
    int WriteObjectData(uint16_t index, uint8_t subIndex, const void* data, uint32_t size, uint32_t* errorCode);
};
