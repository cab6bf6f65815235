// CBrelDriveHandlers: the translations of the Brel drive command table (Brel and Prax2 devices)
// that the shared Torv drive handlers do not serve: restore with reset, CAN and NMT frames, the
// node-addressed reset and reboot wait, transfer rates, the CiA 402 state commands, the current
// set-points, sensor configuration, identification and the Brel-only commands of set 0x10. Each
// runs on the Brel family base of the gateway it is given (the table is run only by Brel
// gateways) and follows the Torv handlers' pattern: inputs by index, SetResult once, then the
// returns.
#pragma once

#include "family_gateways/brel/GatewayKMXtoBrel.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

#include <cstdint>

class CCommandRoot;

class CBrelDriveHandlers
{
public:
    using G = CGatewayKMXtoTorvFamily;

    // KMX device-state numbers of GetDeviceState and SetDeviceState.
    static constexpr uint32_t kDeviceStateDisabled = 1;
    static constexpr uint32_t kDeviceStateEnabled = 2;
    static constexpr uint32_t kDeviceStateQuickStop = 3;
    static constexpr uint32_t kDeviceStateFault = 4;
    // The Brel family base of a gateway of the table.
    static CGatewayKMXtoBrel& Brel(G& gateway) { return static_cast<CGatewayKMXtoBrel&>(gateway); }
    // SetResult with the outcome and the error info; answers the outcome.
    static int Finish(CCommandRoot& command, int ok, CErrorInfo& errorInfo);

    // The number of a CiA 402 state code (0 for a state without one).
    static uint32_t DeviceStateNumber(uint8_t state);

    // Object access, parameters and frames.
    static int Restore(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int RestoreFactory(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SendCANFrame(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadCANFrame(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SendNMTService(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Device, reset and interface.
    static int ResetDevice(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ResetDeviceScanning(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int WaitForReboot(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadTransferRate(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int WriteTransferRate(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int IsDeviceDisabled(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int IsDeviceNmtPreoperational(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // State machine.
    static int ClearFault(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetDeviceState(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SetDeviceState(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SetEnableState(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Operation modes.
    static int SetOperationMode(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SetCurrentMust(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SetCurrentOffsetValue(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int MoveWithVelocity(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Sensor configuration.
    static int GetSensorType(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetMainSensorResolution(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // The measure method of a sensor that has only one: 1, without device access.
    static int GetFixedMeasureMethod(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Identification.
    static int IsIdentifySupported(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int StartIdentify(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int StopIdentify(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int IsIdentifying(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Set 0x10.
    static int GetAxisConfigurationCode(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SetStartBit(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetStatusBit12(G& gateway, CCommandRoot& command, const SDcsRoute& route);

    // The sensor type (0 to 7, 10, 11, 12) that 0x3000 and the sensors' own objects describe;
    // false, without an error code, for an arrangement or selector outside the known ones.
    static bool ReadSensorType(CGatewayKMXtoBrel& gateway, const SDcsRoute& route, uint32_t* sensorType);
    // The increments per turn of a sensor type from its own objects; false for another type.
    static bool ReadResolutionBySensorType(CGatewayKMXtoBrel& gateway, const SDcsRoute& route, uint32_t sensorType,
                                           uint32_t* resolution);
};
