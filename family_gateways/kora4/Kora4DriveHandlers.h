// CKora4DriveHandlers: the drive handlers that the Kora4 and the Dekt drive gateways share, with
// the diagnosis history they fill. They address objects without an axis offset and reach the
// device through the gateway's Kora4 command layout; the recorder handlers read the gateway's
// recorder channel objects. Each drive gateway owns one and offers it the ids of Find first.
#pragma once

#include "core/gateway/DiagnosisHistory.h"
#include "core/gateway/FunctionRef.h"

#include <cstdint>
#include <memory>

class CCommandRoot;
class CDeviceCommandSetManager;
class CErrorInfo;
class CGatewayKMXtoKora4;

class CKora4DriveHandlers
{
public:
    // (KMX command, DCS manager, DCS handle, transaction handle) -> non-zero for success; a missing
    // command gives 0. Inputs are read by position (0 when absent), SetResult is called once and
    // the return parameters are set after it, also after a failure.
    using Handler = int (CKora4DriveHandlers::*)(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    explicit CKora4DriveHandlers(CGatewayKMXtoKora4& gateway);
    CKora4DriveHandlers(const CKora4DriveHandlers&) = delete;
    CKora4DriveHandlers& operator=(const CKora4DriveHandlers&) = delete;
    ~CKora4DriveHandlers();

    // The handler of a shared id; null for every other id.
    static Handler Find(uint32_t commandId);
    // The dispatcher of a drive gateway that shares these handlers: under the gateway lock the
    // shared handler of the command's id or, for every other id, own (the gateway's table, 0 for
    // an id it does not serve). 0 for no command or no lock.
    int Dispatch(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                 uintptr_t transactionHandle, CFunctionRef<int()> own);

    CDiagnosisHistory* GetDiagnosisHistory() const { return m_diagnosisHistory.get(); }
    // Replaces the diagnosis history with what 0x10F3 holds now; a message that cannot be read or
    // is not 16 bytes long fails the read (0x51000001 for the size), the ones before it stay.
    bool ReadDiagnosisHistory(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                              CErrorInfo* errorInfo);

    // Any object of any length.
    int GetObject(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetObject(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    // The network commands.
    int RequestCANFrame(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SendCANFrame(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ReadCANFrame(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SendNMTService(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SendLSSFrame(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ReadLSSFrame(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    // The gateway's recorder channel objects.
    int GetNumberOfSamplingVariables(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetRecorderConfiguration(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetVectorStartOffset(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    // Device, errors and identity.
    int GetVersion(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetDeviceType(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetNbOfDeviceErrors(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetDeviceErrorCode(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    // Store (0x10004, 0xB0011, 0xD0023); restore (0x10003, 0xB0012) and restore factory
    // (0x10005) reset the device to take the parameters.
    int Store(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int Restore(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int RestoreFactory(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    // The reset (input 0: wait for the reboot) with a pause of 2000 ms; "WaitForReboot" serves
    // 0x50002 and 0xD0025.
    int ResetDevice(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int WaitForReboot(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetSerialNumber(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    // "ReadVendorId" (0xD0001) is not among Find's ids: the Drive 3, Controller and Axis gateways
    // of Kora4 answer it their own way. The identity values come from the SII EEPROM over
    // "EtherCAT-CoE", else from 0x1018.
    int ReadVendorId(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ReadProductCode(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ReadRevisionNumber(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ReadSerialNumber(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ReadDeviceType(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ReadDeviceName(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ReadStationId(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int WriteStationId(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ReadTransferRate(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int WriteTransferRate(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ReadNodeId(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int WriteNodeId(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    // The identify function: the object 0x2EC0 sub 8 (firmware 0x01700000 or later) or LSS
    // ("CANopen" and a revision of 0x01600000 or later), chosen by the identify mode.
    int IsIdentifySupported(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int StartIdentify(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int StopIdentify(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int IsIdentifying(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    // The statusword 0x6041 (no axis offset) AND 0x4F is 0x40.
    int GetDisableState(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    // 0xF0001: the CAN bit rate of 0x2001 sub 0 (1 byte).
    int GetGatewaySetting(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    // The CAN bit rate of a device that serves as the serial entry of a CAN network ("ZELTO_RS232"
    // and "ZELTO SERIAL V2" only), with its frame time-out; stored and reset when either changed.
    int SetGatewaySetting(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    // Discards LSS answers still waiting; false when they do not stop coming.
    bool FlushLssFrames(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        CErrorInfo* errorInfo);

private:
    // Whether 0x2010 says that the device keeps its errors in the diagnosis history 0x10F3 (else
    // in the error field 0x1003).
    bool KeepsDiagnosisHistory(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                               CErrorInfo* errorInfo);
    int RestoreAndReset(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle, bool factory);
    // A failed check of a way of the identify function sets 0x10000010.
    bool CheckFirmwareVersionAtLeast(uint32_t revisionNumber, CErrorInfo* errorInfo) const;
    bool IsLssIdentifySupported(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uint32_t revisionNumber,
                                CErrorInfo* errorInfo) const;
    // Switch state selective on the identity, then waits for the answer 0x44.
    bool StartLssIdentify(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                          const uint32_t identity[4], uint16_t timeout, CErrorInfo* errorInfo);
    // Switch state global to waiting, then NMT enter pre-operational to all nodes.
    bool LssLeaveConfiguration(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                               uintptr_t transactionHandle, CErrorInfo* errorInfo);
    // One identity value: SII EEPROM word siiWord over "EtherCAT-CoE", else 0x1018 sub subIndex.
    int ReadIdentityValue(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                          uintptr_t transactionHandle, uint8_t subIndex, uint32_t siiWord);
    // The raw CAN frame commands: cobId and length (2 bytes each), then the frame's data (Send)
    // or a time-out (Read); Request and Read return the frame's length bytes.
    enum class ECanFrame : uint8_t
    {
        Request,
        Send,
        Read,
    };
    int TransferCanFrame(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                         uintptr_t transactionHandle, ECanFrame kind);
    // False with 0x10000001 when there is no DCS manager.
    bool RequireManager(const CDeviceCommandSetManager* dcsManager, CErrorInfo* errorInfo) const;

    CGatewayKMXtoKora4& m_gateway;
    std::unique_ptr<CDiagnosisHistory> m_diagnosisHistory;
};
