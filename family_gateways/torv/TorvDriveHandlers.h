// CTorvDriveHandlers: the translations of the Torv drive command table, which the Vinto drive
// table shares. Each handler turns one KMX command into object transfers through the Torv and
// Vinto family body; the commands that move a fixed list of objects are answered by Transfer from
// the objects of their table row.
#pragma once

#include "family_gateways/DriveHandlersBase.h"
#include "family_gateways/DriveObjectLists.h"
#include "family_gateways/DriveTableRows.h"
#include "family_gateways/torv/GatewayKMXtoTorvFamily.h"

#include <cstdint>
#include <span>

class CCommandRoot;

class CTorvDriveHandlers : public CDriveHandlersBase
{
public:
    using G = CGatewayKMXtoTorvFamily;
    // The analog input function object, whose sub-index is the analog input.
    static constexpr uint16_t kAnalogInputFunction = 0x3161;
    // (gateway, KMX command, route) -> non-zero for success. A handler reads its inputs by index
    // (a missing one counts as 0), runs its transfers in order and stops at the first failure,
    // calls SetResult once and then writes its return parameters (0 for what was not read).
    using Handler = int (*)(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);

    // The objects of a row are of 1, 2, 4 or 8 bytes; a bit of one is read as a 4-byte Bool.
    enum class EDirection : uint8_t
    {
        Read,
        Write,
    };

    // A row of a drive table: the handler of the id or, without one, the objects it moves.
    struct SRow
    {
        uint32_t commandId = 0;
        Handler handler = nullptr;
        EDirection direction = EDirection::Read;
        std::span<const SObject> objects{};
    };

    // The row makers and the lookup of the drive tables, and the object lists they share.
    using Table = TDriveTableRows<SRow>;
    using Lists = TDriveObjectLists<SObject>;
    // Takes the gateway lock for the command's owner, runs the row of its id and releases the
    // lock; an id without a row answers 0 and leaves the command Idle.
    static int Dispatch(std::span<const SRow> rows, CGatewayKMXtoTorvFamily& gateway, CCommandRoot* command,
                        const SDcsRoute& route);

    // Runs the row's handler or its transfer.
    static int Run(const SRow& row, CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    // The objects of a row in order: reads to returns 0, 1, ..., writes from inputs 0, 1, ...
    static int Transfer(const SRow& row, CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                        const SDcsRoute& route);


    // Object access and parameters.
    static int GetObject(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SetObject(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int Restore(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int RestoreFactory(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int Store(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int StoreAs(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int Load(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Device, errors and identity.
    static int GetVersion(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ResetDevice(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int WaitForReboot(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetDeviceErrorCode(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadDeviceName(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    // State machine.
    static int SetDisableState(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ClearFault(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Inputs, outputs and the position marker.
    static int DigitalInputConfiguration(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                         const SDcsRoute& route);
    static int DigitalOutputConfiguration(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                          const SDcsRoute& route);
    static int AnalogInputConfiguration(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                        const SDcsRoute& route);
    static int GetAnalogInput(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SetAnalogOutput(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SetPositionMarkerParameter(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                          const SDcsRoute& route);
    static int ActivatePositionMarker(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                      const SDcsRoute& route);
    static int DeactivatePositionMarker(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                        const SDcsRoute& route);
    static int ReadPositionMarkerCapturedPosition(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                                  const SDcsRoute& route);
    // Writes function code 15 to (index, subIndex), then 14 down to 0 until the device takes one;
    // the error of the last write when it takes none.
    static int ReleaseChannel(CGatewayKMXtoTorvFamily& gateway, const SDcsRoute& route, uint16_t index,
                              uint8_t subIndex, CErrorInfo* errorInfo);
    // Configuration.
    static int SetIncEncoderParameter(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                      const SDcsRoute& route);
    static int SetHallSensorParameter(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                      const SDcsRoute& route);
    static int SetSsiAbsEncoderParameter(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                         const SDcsRoute& route);
    static int GetSsiAbsEncoderParameter(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                         const SDcsRoute& route);
    // Operation modes.
    static int DeactivateAnalogSetpoint(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                        const SDcsRoute& route);
    static int EnableAnalogCurrentSetpoint(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                           const SDcsRoute& route);
    static int DisableAnalogCurrentSetpoint(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                            const SDcsRoute& route);
    static int EnableAnalogVelocitySetpoint(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                            const SDcsRoute& route);
    static int DisableAnalogVelocitySetpoint(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                             const SDcsRoute& route);
    static int EnableAnalogPositionSetpoint(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                            const SDcsRoute& route);
    static int DisableAnalogPositionSetpoint(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                             const SDcsRoute& route);
    static int GetHomingState(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
};
