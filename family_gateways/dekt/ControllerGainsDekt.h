// CControllerGainsDekt: the computations of the Dekt drive gateway where a Dekt device keeps
// per-axis or per-encoder copies of the Kora4 objects: the controller-gain objects of an axis, the
// SSI encoder objects of an encoder, the analog input state and the touch probe of an axis. Its
// operations are static and reach the device through the object access of the gateway's Kora4
// layout. The axis and the encoder are the handle's layer-3 settings "AxisId" and "EncoderId",
// read before every object access (0 when a setting cannot be read).
#pragma once

#include <cstdint>

class CDeviceCommandSetManager;
class CErrorInfo;
class CGatewayKMXtoKora4;

class CControllerGainsDekt
{
public:
    virtual ~CControllerGainsDekt();

    // The gain object of the axis: the Kora4 controller and gain codes, the objects 0x401C-0x4020
    // plus 48 x axis; 0x5100000B "Controller gain not supported" for a pair without one.
    static bool DektGainObject(uint16_t controller, uint16_t gain, uint8_t axis, uint16_t* index, uint16_t* subIndex,
                               int* type, CErrorInfo* errorInfo);

    // SSI encoder objects 0x3004 + 8 x encoder: sub 1 data rate, sub 2 bit layout (a in bits
    // 24-31, then b, c, d), bit 4 of sub 3 inverted polarity, sub 5 time-out, sub 8 power-up time.
    static bool DektWriteEncoderSub1(CGatewayKMXtoKora4* gateway, uint16_t value, CDeviceCommandSetManager* dcsManager,
                                     uint32_t dcsHandle, uintptr_t transactionHandle, CErrorInfo* errorInfo);
    static bool DektWriteEncoderSub2(CGatewayKMXtoKora4* gateway, uint16_t a, uint16_t b, uint16_t c, uint16_t d,
                                     CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                     uintptr_t transactionHandle, CErrorInfo* errorInfo);
    static bool DektSetEncoderSub3Bit4(CGatewayKMXtoKora4* gateway, int flag, CDeviceCommandSetManager* dcsManager,
                                       uint32_t dcsHandle, uintptr_t transactionHandle, CErrorInfo* errorInfo);
    static bool DektReadEncoderSub3Bit4(CGatewayKMXtoKora4* gateway, uint16_t* flag,
                                        CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, CErrorInfo* errorInfo);
    static bool DektWriteEncoderSub5(CGatewayKMXtoKora4* gateway, uint16_t value, CDeviceCommandSetManager* dcsManager,
                                     uint32_t dcsHandle, uintptr_t transactionHandle, CErrorInfo* errorInfo);
    static bool DektWriteEncoderSub8(CGatewayKMXtoKora4* gateway, uint16_t value, CDeviceCommandSetManager* dcsManager,
                                     uint32_t dcsHandle, uintptr_t transactionHandle, CErrorInfo* errorInfo);

    // As the Kora4 analog input state, with the axis's nominal current 0x4025 + 48 x axis sub 3
    // and the analog inputs 0x3204/0x3206 and 0x3208/0x320A.
    static bool DektReadAnalogInputState(CGatewayKMXtoKora4* gateway, int32_t* value, uint16_t configuration,
                                         CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle, CErrorInfo* errorInfo);

    // The touch probe of the axis, 0x4010 + 48 x axis: sub 1 function, sub 2 status, subs 3 and 4
    // the captured positions, subs 6 and 7 the edge counters. Bit 0 of the function enables it.
    static bool DektModifyAxisSub1Bits(CGatewayKMXtoKora4* gateway, int value, CDeviceCommandSetManager* dcsManager,
                                       uint32_t dcsHandle, uintptr_t transactionHandle, CErrorInfo* errorInfo);
    // Edge type 0 both, 1 positive, 2 negative edge (another: 0x06090030, nothing written); mode
    // 0 continuous, 1 and 2 first event only (another mode records 0x06090030 and writes the
    // first-event setting).
    static bool DektSetProbeParameter(CGatewayKMXtoKora4* gateway, uint8_t edgeType, uint8_t mode,
                                      CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle, CErrorInfo* errorInfo);
    static bool DektGetProbeEdgeType(CGatewayKMXtoKora4* gateway, uint8_t* edgeType,
                                     CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                     uintptr_t transactionHandle, CErrorInfo* errorInfo);
    static bool DektGetProbeMode(CGatewayKMXtoKora4* gateway, uint8_t* mode, CDeviceCommandSetManager* dcsManager,
                                 uint32_t dcsHandle, uintptr_t transactionHandle, CErrorInfo* errorInfo);
    static bool DektReadProbeCounter(CGatewayKMXtoKora4* gateway, uint16_t* counter,
                                     CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                     uintptr_t transactionHandle, CErrorInfo* errorInfo);
    static bool DektReadProbeCapture(CGatewayKMXtoKora4* gateway, uint16_t counterIndex, int32_t* position,
                                     CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                     uintptr_t transactionHandle, CErrorInfo* errorInfo);
};
