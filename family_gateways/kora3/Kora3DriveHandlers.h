// CKora3DriveHandlers: the translations of the Kora3 drive and Drive 2 command tables. Each
// handler turns one KMX command into object, register or SII traffic through the Kora3 family
// base; the commands that move a fixed list of objects are answered by Transfer from the objects
// of their table row.
#pragma once

#include "family_gateways/DriveHandlersBase.h"
#include "family_gateways/DriveObjectLists.h"
#include "family_gateways/DriveTableRows.h"
#include "family_gateways/kora3/GatewayKMXtoKora3.h"

#include <cstddef>
#include <cstdint>
#include <span>

class CCommandRoot;

class CKora3DriveHandlers : public CDriveHandlersBase
{
public:
    using G = CGatewayKMXtoKora3;
    // The analog input function object, whose sub-index is the analog input.
    static constexpr uint16_t kAnalogInputFunction = 0x207B;
    // (gateway, KMX command, route) -> non-zero for success. A handler reads its inputs by index
    // (a missing one counts as 0), runs its steps in order and stops at the first failure, calls
    // SetResult once and then writes its return parameters (0 for what was not read).
    using Handler = int (*)(G& gateway, CCommandRoot& command, const SDcsRoute& route);

    // The objects of a row are of 1, 2 or 4 bytes, expedited. SetBits and ClearBits read the
    // object and write it back with bit `bit` set or cleared.
    enum class EDirection : uint8_t
    {
        Read,
        Write,
        SetBits,
        ClearBits,
    };

    // A row of a table: the handler of the id or, without one, the objects it moves; writes take
    // their inputs from firstInput on.
    struct SRow
    {
        uint32_t commandId = 0;
        Handler handler = nullptr;
        EDirection direction = EDirection::Read;
        std::span<const SObject> objects{};
        uint8_t firstInput = 0;
    };

    // The row makers and the lookup of the drive tables, and the object lists they share.
    using Table = TDriveTableRows<SRow>;
    using Lists = TDriveObjectLists<SObject>;
    // Runs the row's handler or its transfer.
    static int Run(const SRow& row, G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int Transfer(const SRow& row, G& gateway, CCommandRoot& command, const SDcsRoute& route);

    // Reads the 2-byte word and writes it back with the bit set (set true) or cleared; a bit of 16
    // or more writes the word unchanged; a failed read writes nothing.
    static int UpdateBit(G& gateway, const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint32_t bit, bool set,
                         CErrorInfo* errorInfo);
    // The value of `size` bytes (at most 4) from SII word `siiWord` over "EtherCAT-CoE", from
    // object (index, subIndex) over any other stack, as return 0 (0 after a failure).
    static int ReadSiiOrObject(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint32_t siiWord,
                               uint16_t index, uint8_t subIndex, uint32_t size);
    // Writes 15 to (index, subIndex), then 14 down to 0 until the device takes one; the error of
    // the last write when it takes none.
    static int ReleaseFunction(G& gateway, const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                               CErrorInfo* errorInfo);

    // Object access, parameters and identity.
    static int GetObject(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SetObject(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int Store(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int Restore(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int RestoreFactory(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetSerialNumber(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadVendorId(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadDeviceType(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadDeviceName(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadProductCode(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadRevisionNumber(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadSerialNumber(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadStationId(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int WriteStationId(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Configuration.
    static int SetIncEncoderParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SetHallSensorParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SetSsiAbsEncoderParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetSsiAbsEncoderParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // State machine and errors.
    static int SetDisableState(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ResetDevice(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int WaitForReboot(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetDeviceErrorCode(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Inputs and outputs.
    static int DigitalInputConfiguration(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int DigitalOutputConfiguration(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetAnalogInput(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ActivatePositionMarker(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int DeactivatePositionMarker(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadPositionMarkerCapturedPosition(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Operation modes.
    static int DeactivateAnalogSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Drive 2: data recorder, position compare and the interpolated position mode buffer.
    static int EnableTrigger(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int DisableAllTrigger(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ActivateChannel(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int DeactivateAllChannels(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadDataBuffer(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SetPositionCompareParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetPositionCompareParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ActivatePositionCompare(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int DeactivatePositionCompare(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int AddPvtValueToIpmBuffer(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetIpmStatus(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Drive 3: the EtherCAT set.
    // "length" bytes of ESC register "ado"; bytes the device did not deliver stay zero.
    static int ReadEscRegister(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // "length" bytes to register "ado": "data", cut or filled with zeros to that length.
    static int WriteEscRegister(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // The first nine inputs to the DCS "Init ESM" ("eeprom BootStrap" is not used).
    static int InitEsm(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ChangeEsmState(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // The two bytes of the application-layer status register 0x0130 or status code 0x0134; a
    // read of another count fails with 0x10000001.
    static int ReadApplicationLayerStatus(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadApplicationLayerStatusCode(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // A version word: SII word 0x0D, 0x0B, 0x0A or 0x0C over "EtherCAT-CoE", object 0x2003
    // sub 1, 2, 3 or 4 over any other stack.
    static int ReadSoftwareVersion(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadHardwareVersion(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadApplicationNumber(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadApplicationVersion(G& gateway, CCommandRoot& command, const SDcsRoute& route);
};
