// CGatewayKMXtoSoriv: the family base of the KMX-to-DCS gateways of the Soriv family, a multi-axis
// device (one controller and several axes behind one DCS handle). It runs the Kora3 base's
// operations on the Soriv device commands (ids 0x6xxxx, whose reads carry the complete-access
// flag) and adds what the multi-axis handlers rest on: the axis number of a command, the mapping
// of an object index to an axis, the CiA 402 state of one axis, storing and restoring the
// parameters of a selector with the polled status, and the reset with its reboot wait. It
// translates no command itself.
#pragma once

#include "family_gateways/kora3/GatewayKMXtoKora3.h"

#include <cstdint>

class CCommandRoot;

class CGatewayKMXtoSoriv : public CGatewayKMXtoKora3
{
public:
    // The longest store or restore poll, in ms.
    static constexpr uint32_t kParameterTimeout = 5000;

    CGatewayKMXtoSoriv();

    // The axis of the command: its own layer-4 "AxisId" (2 bytes), else the gateway setting
    // "AxisId" (2 bytes). 0x1000000C when neither holds a value, or when the command's entry has
    // another size; an axis of 0 fails without an error code.
    bool GetAxisId(const CCommandRoot* command, uint16_t* axis, CErrorInfo* errorInfo) const;
    // The index of the object on the axis: 0x6000-0x67FF move by 0x800 and 0x3000-0x32FF by
    // 0x300 for every axis after the first; other indexes, and axis 0, stay. False (mapped
    // untouched) when the moved index would pass 0xFFFF.
    static bool GetAxisObjectIndex(uint16_t axis, uint16_t index, uint16_t* mapped);
    // GetAxisObjectIndex, failing with 0x1000000C.
    bool MapAxisObject(uint16_t axis, uint16_t index, uint16_t* mapped, CErrorInfo* errorInfo) const;

    // The state of the axis (statusword decoded as DecodeState does), the wait for one state
    // (5000 ms, then 0x1000000B) and the disable (from 0x07, 0x21, 0x23, 0x27 controlword 0 and
    // the wait for 0x40; 0x08 and 0x40 succeed without a write; other states fail without an
    // error code).
    int ReadAxisDeviceState(const SDcsRoute& route, uint16_t axis, uint8_t* state, CErrorInfo* errorInfo);
    int WaitForAxisDeviceState(const SDcsRoute& route, uint16_t axis, uint8_t wanted, CErrorInfo* errorInfo);
    int SetAxisDisableState(const SDcsRoute& route, uint16_t axis, CErrorInfo* errorInfo);

    // "save" to 0x2110 (or "load" to 0x2111) at the selector with a protocol-stack time-out of
    // 200 ms, then the status read every 10 ms: bit 2 busy, bit 1 or a clear bit 0 when not busy
    // 0x51000005 (0x51000006 for restore), bit 0 done. Busy beyond 5000 ms gives 0x1000000B. The
    // time-out is put back on every path; unreadable stack settings fail without a write.
    int StoreParameters(const SDcsRoute& route, uint8_t selector, CErrorInfo* errorInfo);
    int RestoreDefaultParameters(const SDcsRoute& route, uint8_t selector, CErrorInfo* errorInfo);

private:
    int RunParameterCommand(const SDcsRoute& route, uint16_t object, uint8_t selector, uint32_t signature,
                            uint32_t failureCode, CErrorInfo* errorInfo);
};
