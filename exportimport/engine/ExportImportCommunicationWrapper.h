// CExportImportCommunicationWrapper: the engine's only road to the open device. Each operation is
// one KMX command built on the stack and run through the communication model on the device's KMX
// handle. The wrapper keeps the layer settings that route commands into a network behind a
// gateway device; a command that carries settings carries the calling thread as its lock owner,
// so that a job's worker runs its chain of commands as one owner of the locks below.
#pragma once

#include "exportimport/engine/ExportImportCommunicationWrapperBase.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCommandRoot;
class CVirtualDeviceCommunicationModelBase;

class CExportImportCommunicationWrapper : public CExportImportCommunicationWrapperBase
{
public:
    // The longest value of a string or domain object the wrapper takes: the longest write that the
    // object commands carry, so that every value read can be written back.
    static constexpr uint32_t kMaxValueSize = 16 * 1024 * 1024;
    // Bytes a visible string is read with again, in turn, when the device refuses the whole read.
    static constexpr uint32_t kShortStringReadSizes[] = {4, 3};

    // No model, no handle, an empty base stack and no override stack.
    CExportImportCommunicationWrapper();
    ~CExportImportCommunicationWrapper() override;

    // The model is borrowed; without one every operation that needs it fails.
    void SetCommunicationModel(CVirtualDeviceCommunicationModelBase* model);
    CVirtualDeviceCommunicationModelBase* GetCommunicationModel() const { return m_model; }
    // 0 stands for the model's current device.
    void SetHandle(uint32_t handle);
    // The wrapper's handle, else the model's current device's, else 0.
    uint32_t GetHandle() const;
    // The layer settings the commands carry when no override is in place (copied).
    void SetBaseLayerParameterStack(const CLayerParameterStack& stack);

    int GetDeviceName(CStdStr& name) override;
    int GetProtocolStackName(CStdStr& name) override;
    int GetInterfaceName(CStdStr& name) override;
    // Layer 3 "NodeId" of the override stack, else of the base stack, else of the handle; the
    // lookup runs a second time when the first fails.
    int GetNodeId(uint16_t& nodeId) override;
    // Layer 3 "RemoteNetworkId" of the override or base stack; 0 when neither holds one. Always 1.
    int GetRemoteNetworkId(int& networkId) override;
    // "Network %i" of the remote network id; always 1.
    int GetNetworkName(CStdStr& name) override;
    // The bit rate that the code in object 0x200A stands for (0 for the codes without one).
    int GetCanBitRate(uint16_t& kbitPerSecond) override;
    // Object 0x1018 sub 4.
    int GetSerialNumber(uint32_t& serialNumber) override;
    // Copies the stack (sets and lock owner) into the override stack, made when there is none.
    int SetLayerParameterStack(const CLayerParameterStack& stack) override;
    int ResetLayerParameterStack() override;
    // The value by the entry's data type; entries that may not be uploaded succeed unread, types
    // without a size (Struct, Array, unknown) fail unread with 0x10000010. Strings, octet strings
    // and domains are asked for with up to kMaxValueSize + 1 bytes and hold exactly the bytes the
    // device sent (none for an empty one); a value longer than kMaxValueSize fails with
    // 0x1000000E. A visible string that the device refuses whole is read again with 4 and 3 bytes.
    int ReadObject(CObjectEntry* entry, uint32_t* errorCode) override;
    // The value by the entry's data type (a Boolean as one byte); entries that may not be
    // downloaded or have no value succeed unwritten. A string, octet string or domain goes with
    // the bytes it holds, a visible string without the terminating zero that its text was given
    // (a text that is empty keeps it: no write carries 0 bytes). Fails without a command for a
    // type it cannot size (0x10000010) and for a value whose size is not the type's (0x1000000C).
    int WriteObject(CObjectEntry* entry, uint32_t* errorCode) override;
    int ReadObjectData(uint16_t index, uint8_t subIndex, void* data, uint32_t size, uint32_t* errorCode) override;
    int WriteObjectData(uint16_t index, uint8_t subIndex, const void* data, uint32_t size,
                        uint32_t* errorCode) override;
    // The value bytes of the entry (after its references) through the parameter set's object
    // commands; the device's bytes replace the value's in place.
    int ReadParameter(CParameterEntry* entry, uint32_t* errorCode) override;
    int WriteParameter(CParameterEntry* entry, uint32_t* errorCode) override;
    int RestoreDefaultParameters(uint32_t* errorCode) override;
    int StoreParameters(uint32_t* errorCode) override;
    // Waits for the reboot with the default time-out of the layers below; the error code is
    // written only after a failure.
    int ResetDevice(uint32_t* errorCode) override;
    int ClearDeviceErrors(uint32_t* errorCode) override;
    int GotoSafeState(uint32_t* errorCode) override;
    int GetDeviceState(int& state, uint32_t* errorCode) override;
    int SetDeviceState(uint32_t state, uint32_t* errorCode) override;
    int GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion, uint16_t* applicationNumber,
                          uint16_t* applicationVersion, uint32_t* errorCode) override;
    int GetHardwareVersion(uint16_t& hardwareVersion, uint32_t* errorCode) override;
    // 1 when the device answers its versions; otherwise the result of a search for it on every
    // interface and port ("Searching Communication"), whose handle the wrapper keeps.
    int CheckCommunication(int showMessages) override;
    int GetErrorText(uint32_t code, CStdStr& text) override;

    int GetObject(uint16_t index, uint8_t subIndex, void* data, uint32_t nbOfBytesToRead, uint32_t* nbOfBytesRead,
                  uint32_t* errorCode);
    int SetObject(uint16_t index, uint8_t subIndex, const void* data, uint32_t nbOfBytesToWrite,
                  uint32_t* nbOfBytesWritten, uint32_t* errorCode);
    int GetParameterObject(uint16_t index, uint8_t subIndex, void* data, uint32_t nbOfBytesToRead,
                           uint32_t* nbOfBytesRead, uint32_t* errorCode);
    int SetParameterObject(uint16_t index, uint8_t subIndex, const void* data, uint32_t nbOfBytesToWrite,
                           uint32_t* nbOfBytesWritten, uint32_t* errorCode);

private:
    // The layer settings and lock owner of the next command, then the command on the handle.
    int RunCommand(CCommandRoot& command);
    // A command without inputs and return values; its error code to the output.
    int RunPlainCommand(CCommandRoot& command, uint32_t* errorCode);
    // The object reads and writes of both command sets (the command comes with its id).
    int RunReadCommand(CCommandRoot& command, uint16_t index, uint8_t subIndex, uint32_t size,
                       uint32_t* nbOfBytesRead, uint32_t* errorCode);
    int ReadWithCommand(CCommandRoot& command, uint16_t index, uint8_t subIndex, void* data, uint32_t size,
                        uint32_t* nbOfBytesRead, uint32_t* errorCode);
    int WriteWithCommand(CCommandRoot& command, uint16_t index, uint8_t subIndex, const void* data, uint32_t size,
                         uint32_t* nbOfBytesWritten, uint32_t* errorCode);
    // The layer-3 setting of the override stack, else of the base stack; askHandle then falls
    // back on the handle's setting.
    bool LookUpLayerSetting(const char* name, void* buffer, uint32_t size, bool askHandle);
    // GetObject of up to `size` bytes into the value, which then holds exactly the bytes read.
    int ReadValueBytes(uint16_t index, uint8_t subIndex, uint32_t size, std::vector<uint8_t>& value,
                       uint32_t* errorCode);
    // A string, octet string or domain object into the entry.
    int ReadVariableSizeObject(CObjectEntry* entry, uint32_t* errorCode);

    CVirtualDeviceCommunicationModelBase* m_model = nullptr;
    uint32_t m_handle = 0;
    std::unique_ptr<CLayerParameterStack> m_baseStack;
    std::unique_ptr<CLayerParameterStack> m_overrideStack;
};
