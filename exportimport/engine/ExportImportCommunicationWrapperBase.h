// CExportImportCommunicationWrapperBase: what the export and import engine asks of the open
// device: its names and layer settings, object reads and writes, the device's store, restore,
// reset and state commands, its versions and error texts. CExportImportCommunicationWrapper
// carries each out as one KMX command.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CLayerParameterStack;
class CObjectEntry;
class CParameterEntry;

class CExportImportCommunicationWrapperBase
{
public:
    CExportImportCommunicationWrapperBase() = default;
    CExportImportCommunicationWrapperBase(const CExportImportCommunicationWrapperBase&) = delete;
    CExportImportCommunicationWrapperBase& operator=(const CExportImportCommunicationWrapperBase&) = delete;
    virtual ~CExportImportCommunicationWrapperBase() = default;

    // Every operation answers non-zero for success; an error code output may be null.
    virtual int GetDeviceName(CStdStr& name) = 0;
    virtual int GetProtocolStackName(CStdStr& name) = 0;
    virtual int GetInterfaceName(CStdStr& name) = 0;
    virtual int GetNodeId(uint16_t& nodeId) = 0;
    virtual int GetRemoteNetworkId(int& networkId) = 0;
    virtual int GetNetworkName(CStdStr& name) = 0;
    virtual int GetCanBitRate(uint16_t& kbitPerSecond) = 0;
    virtual int GetSerialNumber(uint32_t& serialNumber) = 0;
    virtual int SetLayerParameterStack(const CLayerParameterStack& stack) = 0;
    virtual int ResetLayerParameterStack() = 0;
    virtual int ReadObject(CObjectEntry* entry, uint32_t* errorCode) = 0;
    virtual int WriteObject(CObjectEntry* entry, uint32_t* errorCode) = 0;
    virtual int ReadObjectData(uint16_t index, uint8_t subIndex, void* data, uint32_t size, uint32_t* errorCode) = 0;
    virtual int WriteObjectData(uint16_t index, uint8_t subIndex, const void* data, uint32_t size,
                                uint32_t* errorCode) = 0;
    virtual int ReadParameter(CParameterEntry* entry, uint32_t* errorCode) = 0;
    virtual int WriteParameter(CParameterEntry* entry, uint32_t* errorCode) = 0;
    virtual int RestoreDefaultParameters(uint32_t* errorCode) = 0;
    virtual int StoreParameters(uint32_t* errorCode) = 0;
    virtual int ResetDevice(uint32_t* errorCode) = 0;
    virtual int ClearDeviceErrors(uint32_t* errorCode) = 0;
    virtual int GotoSafeState(uint32_t* errorCode) = 0;
    virtual int GetDeviceState(int& state, uint32_t* errorCode) = 0;
    virtual int SetDeviceState(uint32_t state, uint32_t* errorCode) = 0;
    // Each output may be null.
    virtual int GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion, uint16_t* applicationNumber,
                                  uint16_t* applicationVersion, uint32_t* errorCode) = 0;
    virtual int GetHardwareVersion(uint16_t& hardwareVersion, uint32_t* errorCode) = 0;
    virtual int CheckCommunication(int showMessages) = 0;
    virtual int GetErrorText(uint32_t code, CStdStr& text) = 0;

    // When not empty, the device text of the reports; nothing in the library fills it.
    const CStdStr& GetName() const { return m_name; }

protected:
    CStdStr m_name;
};
