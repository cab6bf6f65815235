// CGatewayKMXtoDekt: the family base of the KMX-to-DCS gateways of the multi-axis Dekt drives. The
// Dekt commands have the Kora4 layout, so the Kora4 base's operations run here as they stand, on
// pre-built commands of the Dekt class. This base adds what an axis needs: the axis of a command,
// the object addresses of an axis, an encoder and a Hall sensor, exact-size reads, and the CiA 402
// state changes of one axis with a wait limit computed from that axis's stopping parameters.
#pragma once

#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include <cstdint>
#include <vector>

class CCommandRoot;
class CDeviceCommandSetManager;
class CErrorInfo;

class CGatewayKMXtoDekt : public CGatewayKMXtoKora4
{
public:
    CGatewayKMXtoDekt();
    ~CGatewayKMXtoDekt() override;

    // CiA 402 objects of an axis lie 0x800 apart, the device's own axis objects 0x30 apart, the
    // encoder objects 8 apart (16-bit sums).
    static uint16_t AxisCiA402Index(uint16_t index, uint8_t axis);
    static uint16_t AxisIndex(uint16_t index, uint8_t axis);
    static uint16_t EncoderIndex(uint16_t index, uint8_t encoder);

    // The axis of a command: its layer-4 "AxisId" (1 byte), else the handle's layer-3 "AxisId" (the
    // 2-byte setting of a Dekt handle, its low byte). False with 0x1000000C "Bad parameter" when
    // neither is there; the axis is then left as the caller set it.
    bool GetAxisId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uint8_t* axis,
                   CErrorInfo* errorInfo) const;
    // A one-byte layer-3 setting of the handle ("EncoderId", "HallId", "InputId", "NodeId",
    // "GatewayNodeId"); false (value 0) when it cannot be read, with the lookup's error.
    static bool GetHandleByte(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, const char* name,
                              uint8_t* value, CErrorInfo* errorInfo);
    // The axis of the handle's layer-3 "AxisId", 0 when missing (the sensor and recorder
    // operations address the axis this way).
    static uint8_t GetHandleAxis(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle);

    // Exactly size bytes (1, 2 or 4), zero-extended; another count fails with 0x51000001 "Bad data
    // size received". Writes the low size bytes; no manager: 0x10000001.
    int ReadValue(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                  uint16_t index, uint8_t subIndex, uint8_t size, uint32_t* value, CErrorInfo* errorInfo);
    int WriteValue(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                   uint16_t index, uint8_t subIndex, uint8_t size, uint32_t value, CErrorInfo* errorInfo);
    // Four bytes to sub 0; no manager: 0x10000001.
    int WriteObjectUInt32Sub0(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                              uint16_t index, uint32_t value, CErrorInfo* errorInfo);

    // --- The CiA 402 state of one axis (statusword 0x6041 + 0x800 x axis, DecodeCiA402State).
    int ReadAxisState(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                      uint8_t axis, uint8_t* state, CErrorInfo* errorInfo);
    // Writes the axis's controlword.
    int WriteAxisControlword(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                             uint8_t axis, uint16_t controlword, CErrorInfo* errorInfo);
    // The state steps of one axis (its statusword and controlword, WaitForAxisState), for
    // DisableDrive and EnableDrive.
    struct SAxisStateSteps
    {
        CGatewayKMXtoDekt& gateway;
        CDeviceCommandSetManager* dcsManager;
        uint32_t dcsHandle;
        uintptr_t transactionHandle;
        uint8_t axis;

        int ReadState(uint8_t* state, CErrorInfo* errorInfo) const;
        int WriteControlword(uint16_t controlword, CErrorInfo* errorInfo) const;
        int WaitForState(const std::vector<uint8_t>& states, CErrorInfo* errorInfo) const;
    };
    // From 0x07, 0x21, 0x23 or 0x27: controlword 0 and a wait for 0x40 or 0x08; in 0x08 or 0x40
    // nothing to do; any other state fails without an error code.
    int SetAxisDisableState(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                            uint8_t axis, CErrorInfo* errorInfo);
    // Polls the axis state every 10 ms until it is one of the states (an empty list: at once);
    // 0x1000000B "Timeout" once the longest transition limit of the list has passed.
    int WaitForAxisState(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                         uint8_t axis, const std::vector<uint8_t>& states, CErrorInfo* errorInfo);
    // The limit of a change from the present state to the target: the stopping time of the
    // transition plus, for transitions 5, 8, 9 and 11, the extra delay of 0x400D sub 3 (0xFFFF
    // ignored); at least 5000 ms and at most 60 s.
    int GetTransitionTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                             uint8_t axis, uint8_t target, uint32_t* limit, CErrorInfo* errorInfo);
    // The ramp time of transitions 5, 8, 9 and 11 whose option code stops on a ramp (1, 2, 6):
    // the value of 0x4003 sub 2 x 1000 / the quick stop deceleration 0x6085, in 64 bits. False
    // (time 0) for other transitions and codes, a failed read and a deceleration of 0.
    int GetStoppingTime(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        uint8_t axis, uint16_t transition, uint32_t* milliseconds);
};
