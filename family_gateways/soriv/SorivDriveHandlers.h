// CSorivDriveHandlers: the translations of the Soriv command tables that need more than a list of
// objects on the command's axis: parameters and identity, the reset, the diagnosis history, the
// CiA 402 state machine of one axis, homing and the set-point handshake of a move, and the Drive 3
// set (version words, torque, current pulse). They run on a Soriv gateway of the Drive level or
// above, with the handler shape of the Kora3 tables.
#pragma once

#include "family_gateways/kora3/Kora3DriveHandlers.h"

class CCommandRoot;

class CSorivDriveHandlers
{
public:
    using G = CGatewayKMXtoKora3;

    // Object access and parameters (store and restore at selector 1).
    static int GetCompleteObject(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int Store(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int Restore(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Identity: GetVersion from the product code and revision number (0x1018 sub 2 and 3), the
    // device type, the 8-byte serial number of 0x2100 and the hardware information of 0x2EF0.
    static int GetVersion(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetDeviceType(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetSerialNumber(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ProgramHardwareInfos(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Reset and reboot wait, with the command's reboot time-out (0: 8000 ms).
    static int ResetDevice(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int WaitForReboot(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Device errors: 0x10F3 sub 3 cleared and a faulted axis reset; the count of error messages;
    // the code of the n-th newest message of the history last read.
    static int ClearDeviceErrors(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetNbOfDeviceErrors(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetDeviceErrorCode(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // ESM state 2 over "EtherCAT-CoE", then the axis disabled.
    static int GotoSafeState(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // State machine of the axis.
    static int GetFaultState(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetDisableState(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetEnableState(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetQuickStopState(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ClearFault(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SetDisableState(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SetEnableState(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SetQuickStopState(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Movement of the axis: homing method then controlwords 0x0F and 0x1F 2 ms apart; the
    // target position with the set-point acknowledge of statusword bit 12 (5000 ms each way).
    static int FindHome(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int MoveToPosition(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    // Drive 3: version words (SII over "EtherCAT-CoE", else halves of 0x1018 sub 2 or 3), the
    // target torque in per mille of the nominal current 0x3001 sub 1 and back, the torque actual
    // value as a current, and the current pulse (controlwords 0x0F and 0x1F 2 ms apart).
    static int ReadSoftwareVersion(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadHardwareVersion(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadApplicationNumber(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int ReadApplicationVersion(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int SetTargetTorque(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetTargetTorque(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int GetTorqueIs(G& gateway, CCommandRoot& command, const SDcsRoute& route);
    static int DoCurrentPulse(G& gateway, CCommandRoot& command, const SDcsRoute& route);

    // The Controller and Axis levels. Messages of an instance carry the code base + instance - 1
    // in their low 16 bits: the controller base 0xE000 with instance 1, an axis the base 0xE001
    // with its axis number. The count reads the history first; the code of the n-th newest
    // message of the instance comes from the history last read (none: failed without a code).
    static int CountInstanceMessages(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint16_t codeBase,
                                     bool perAxis);
    static int GetInstanceErrorCode(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint16_t codeBase,
                                    bool perAxis);
    // Resets a faulted axis (controlword 0, then 0x80) after, for the controller, clearing 0x10F3
    // sub 3; the controller resets axis 1, an axis handle its own axis. 0x10000001 without a DCS
    // manager.
    static int ClearInstanceErrors(G& gateway, CCommandRoot& command, const SDcsRoute& route, bool perAxis);
    // Store or restore at the selector (an axis handle: 5 + its axis); without a DCS manager the
    // command stays Idle for the levels below.
    static int StoreAt(G& gateway, CCommandRoot& command, const SDcsRoute& route, bool store, uint8_t selector);
    static int StoreAtAxis(G& gateway, CCommandRoot& command, const SDcsRoute& route, bool store);

    // The per mille target torque of a current: ((current x 10000) / nominal + 5) / 10 in signed
    // 32 bits, each division truncating; 0 for a nominal current of 0 or below.
    static int32_t TorqueOfCurrent(int16_t current, int16_t nominal);
    // The current of a per mille torque: (torque x nominal) / 1000, truncating, in its low 16 bits.
    static int16_t CurrentOfTorque(int16_t torque, int16_t nominal);
};
