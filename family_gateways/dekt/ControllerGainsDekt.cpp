/*
 * Adapts the gain, encoder, analog-input and touch-probe access of CControllerGainsKora4 to a
 * device that repeats its objects per axis and per encoder. Most methods look up the axis or
 * encoder number in the settings of the handle, add that number times a stride to a base index,
 * and then write or read through the given gateway or pass the addresses on to the shared
 * routines. DektGainObject instead takes the axis from its caller and needs no gateway. No address
 * is kept between calls, so a changed AxisId or EncoderId takes effect with the next call.
 */
#include "family_gateways/dekt/ControllerGainsDekt.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/kora4/ControllerGainsKora4.h"
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

namespace
{
using SObjectAddress = CControllerGainsKora4::SObjectAddress;


// Per-axis objects are 48 indexes apart, per-encoder ones 8.
constexpr uint16_t kAxisStride = 48;
constexpr uint16_t kEncoderStride = 8;
constexpr uint16_t kEncoderObject = 0x3004;
constexpr uint16_t kTouchProbeObject = 0x4010;
constexpr uint16_t kMotorDataObject = 0x4025;

// The indexes of axis 0, in the field order of SGainObjects. DektGainObject adds the axis offset
// afterwards.
constexpr CControllerGainsKora4::SGainObjects kDektGainObjects = {0x4020, 0x401E, 0x401F, 0x401C, 0x401D};

// A layer-3 setting of the handle, read with the width the handle keeps it in; 0 when it cannot
// be read.
template <class TValue>
TValue ReadHandleSetting(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, const char* name)
{
    // The size of TValue is sent along with the request, so the type given by the caller has to
    // match the width in which the handle keeps the setting.
    TValue value = 0;
    // No error is passed on from here. A setting that cannot be read counts as number 0, and the
    // access then goes to the object of the first axis or encoder.
    if (dcsManager == nullptr ||
        !dcsManager->GetLayerParameter(Layer::Device, dcsHandle, name, &value, sizeof(value), nullptr))
    {
        return 0;
    }
    return value;
}

// The axis number is kept in 2 bytes, the encoder number in 1.
uint16_t AxisObject(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uint16_t base)
{
    // Only the low byte of the setting is used as the axis number. Axis 2 moves 0x4010 by 96 to
    // 0x4070. With at most 255 axes of 48 indexes, the sum stays below 0x10000 for the base
    // indexes used here.
    const auto axis = static_cast<uint8_t>(ReadHandleSetting<uint16_t>(dcsManager, dcsHandle, "AxisId"));
    return static_cast<uint16_t>(base + kAxisStride * axis);
}

uint16_t EncoderObject(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle)
{
    // Encoder 0 is at 0x3004, encoder 1 at 0x300C and encoder 3 at 0x301C.
    return static_cast<uint16_t>(kEncoderObject +
                                 kEncoderStride * ReadHandleSetting<uint8_t>(dcsManager, dcsHandle, "EncoderId"));
}

CControllerGainsKora4::STouchProbeObjects AxisTouchProbe(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle)
{
    const uint16_t index = AxisObject(dcsManager, dcsHandle, kTouchProbeObject);
    // The order has to follow the fields of STouchProbeObjects. Subindex 5 is not part of the set,
    // so the fifth address is subindex 6. Subindex 1 is the one that DektSetProbeParameter and
    // DektModifyAxisSub1Bits change.
    return {{index, 1}, {index, 2}, {index, 3}, {index, 4}, {index, 6}, {index, 7}};
}

bool WriteEncoderUInt16(CGatewayKMXtoKora4* gateway, uint8_t subIndex, uint16_t value,
                        CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        CErrorInfo* errorInfo)
{
    // The null test has to come first, since it keeps the call behind it from running. A null
    // gateway gives false without an error code.
    return gateway != nullptr &&
           gateway->WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, EncoderObject(dcsManager, dcsHandle),
                                      subIndex, value, errorInfo) != 0;
}

// The gateway must not be null; DektSetProbeParameter checks that before it calls this. Without an
// error handling object the bare code is put into errorInfo, so the caller still learns the
// reason.
void SetGatewayError(const CGatewayKMXtoKora4* gateway, uint32_t code, CErrorInfo* errorInfo)
{
    if (gateway->GetErrorHandling() != nullptr)
    {
        gateway->GetErrorHandling()->SetError(code, errorInfo);
    }
    else if (errorInfo != nullptr)
    {
        errorInfo->SetError(code);
    }
}
}

CControllerGainsDekt::~CControllerGainsDekt() = default;

bool CControllerGainsDekt::DektGainObject(uint16_t controller, uint16_t gain, uint8_t axis, uint16_t* index,
                                          uint16_t* subIndex, int* type, CErrorInfo* errorInfo)
{
    // The base index goes into a local first, so the caller's index changes only when the gain was
    // found.
    uint16_t baseIndex = 0;
    if (!CControllerGainsKora4::GetGainObject(kDektGainObjects, controller, gain, &baseIndex, subIndex, type,
                                              errorInfo))
    {
        return false;
    }
    // For axis 1 the base 0x4020 becomes 0x4050. The caller may pass null when it does not need
    // the index.
    if (index != nullptr)
    {
        *index = static_cast<uint16_t>(baseIndex + kAxisStride * axis);
    }
    return true;
}

bool CControllerGainsDekt::DektWriteEncoderSub1(CGatewayKMXtoKora4* gateway, uint16_t value,
                                                CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    return WriteEncoderUInt16(gateway, 1, value, dcsManager, dcsHandle, transactionHandle, errorInfo);
}

bool CControllerGainsDekt::DektWriteEncoderSub2(CGatewayKMXtoKora4* gateway, uint16_t a, uint16_t b, uint16_t c,
                                                uint16_t d, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (gateway == nullptr)
    {
        return false;
    }
    // Computed in 32 bits: a count above 255 spills into the next higher byte.
    const uint32_t layout = ((((static_cast<uint32_t>(a) << 8) | b) << 8 | c) << 8) | d;
    // The first argument ends up in the highest byte: 1, 2, 3 and 4 are written as 0x01020304. All
    // four go out in one 32-bit write, so the device does not see a half-changed set.
    return gateway->WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, EncoderObject(dcsManager, dcsHandle), 2,
                                      layout, errorInfo) != 0;
}

bool CControllerGainsDekt::DektSetEncoderSub3Bit4(CGatewayKMXtoKora4* gateway, int flag,
                                                  CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                  uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    // Only the lowest bit of flag counts: 1 and 3 both give 0x0010, while 0 and 2 give 0. The mask
    // 0x0010 limits the change to bit 4, as subindex 3 may hold other settings.
    return gateway != nullptr && gateway->ModifyObjectBitsUInt16(
                                     dcsManager, dcsHandle, transactionHandle, EncoderObject(dcsManager, dcsHandle), 3,
                                     static_cast<uint16_t>((flag & 1) << 4), 0x0010, errorInfo) != 0;
}

bool CControllerGainsDekt::DektReadEncoderSub3Bit4(CGatewayKMXtoKora4* gateway, uint16_t* flag,
                                                   CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                   uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (gateway == nullptr || flag == nullptr)
    {
        return false;
    }
    // Preset because flag is stored even after a failed read, so the caller must check the return
    // value before using it. A value of 0x0030 gives flag 1 and 0x0020 gives 0.
    uint16_t value = 0;
    const bool ok = gateway->ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle,
                                              EncoderObject(dcsManager, dcsHandle), 3, &value, errorInfo) != 0;
    *flag = static_cast<uint16_t>((value >> 4) & 1);
    return ok;
}

bool CControllerGainsDekt::DektWriteEncoderSub5(CGatewayKMXtoKora4* gateway, uint16_t value,
                                                CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    return WriteEncoderUInt16(gateway, 5, value, dcsManager, dcsHandle, transactionHandle, errorInfo);
}

bool CControllerGainsDekt::DektWriteEncoderSub8(CGatewayKMXtoKora4* gateway, uint16_t value,
                                                CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    return WriteEncoderUInt16(gateway, 8, value, dcsManager, dcsHandle, transactionHandle, errorInfo);
}

bool CControllerGainsDekt::DektReadAnalogInputState(CGatewayKMXtoKora4* gateway, int32_t* value, uint16_t configuration,
                                                    CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                    uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (gateway == nullptr)
    {
        return false;
    }
    // Only the motor data object moves with the axis, for instance to 0x4055 for axis 1. The other
    // addresses are fixed and the same for each axis.
    const CControllerGainsKora4::SAnalogInputObjects objects = {
        {AxisObject(dcsManager, dcsHandle, kMotorDataObject), 3},
        {{0x3204, 1}, {0x3208, 1}},
        2,
        {{0x3206, 1}, {0x320A, 1}}};
    return CControllerGainsKora4::ReadAnalogInputState(gateway, objects, value, configuration, dcsManager, dcsHandle,
                                                       transactionHandle, errorInfo);
}

bool CControllerGainsDekt::DektModifyAxisSub1Bits(CGatewayKMXtoKora4* gateway, int value,
                                                  CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                  uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    // The mask keeps the change to bit 0. The same subindex also holds the edge bits 0x0030 and
    // the mode bit 0x0002 that DektSetProbeParameter sets, and a plain write would overwrite them.
    return gateway != nullptr &&
           gateway->ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle,
                                           AxisObject(dcsManager, dcsHandle, kTouchProbeObject), 1,
                                           static_cast<uint16_t>(value), 0x0001, errorInfo) != 0;
}

bool CControllerGainsDekt::DektSetProbeParameter(CGatewayKMXtoKora4* gateway, uint8_t edgeType, uint8_t mode,
                                                 CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                 uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (gateway == nullptr)
    {
        return false;
    }
    uint16_t pattern = 0;
    // The edge type is checked before the first write, so an unknown one leaves the device
    // unchanged.
    if (!CControllerGainsKora4::GetEdgePattern(edgeType, &pattern))
    {
        SetGatewayError(gateway, ErrorCode::kSdoValueRangeExceeded, errorInfo);
        return false;
    }
    // Edge and mode are changed in two separate accesses, edge first. If the second one fails, the
    // method returns false but the new edge pattern is already on the device.
    if (!gateway->ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle,
                                         AxisObject(dcsManager, dcsHandle, kTouchProbeObject), 1, pattern, 0x0030,
                                         errorInfo))
    {
        return false;
    }
    // The device has one mode bit here: continuous sets 0x0002, and each other mode clears it.
    const bool continuous = mode == CControllerGainsKora4::kModeContinuous;
    const bool ok = gateway->ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle,
                                                    AxisObject(dcsManager, dcsHandle, kTouchProbeObject), 1,
                                                    continuous ? 0x0002 : 0x0000, 0x0002, errorInfo) != 0;
    // A mode without a code of its own is written as first event only and reported.
    if (ok && mode > CControllerGainsKora4::kModeFirstEventBothEdges)
    {
        // The return value stays true because the write itself worked. A caller that cares about
        // the mode actually set must look at errorInfo as well.
        SetGatewayError(gateway, ErrorCode::kSdoValueRangeExceeded, errorInfo);
    }
    return ok;
}

bool CControllerGainsDekt::DektGetProbeEdgeType(CGatewayKMXtoKora4* gateway, uint8_t* edgeType,
                                                CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    // The addresses are built anew on each call from the current AxisId. Edge type and mode read
    // back belong to the axis last written only if that setting has not changed in between.
    return CControllerGainsKora4::GetProbeEdgeType(gateway, AxisTouchProbe(dcsManager, dcsHandle), edgeType, dcsManager,
                                                   dcsHandle, transactionHandle, errorInfo);
}

bool CControllerGainsDekt::DektGetProbeMode(CGatewayKMXtoKora4* gateway, uint8_t* mode,
                                            CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                            uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    return CControllerGainsKora4::GetProbeMode(gateway, AxisTouchProbe(dcsManager, dcsHandle), mode, dcsManager,
                                               dcsHandle, transactionHandle, errorInfo);
}

bool CControllerGainsDekt::DektReadProbeCounter(CGatewayKMXtoKora4* gateway, uint16_t* counter,
                                                CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    return CControllerGainsKora4::ReadProbeCounter(gateway, AxisTouchProbe(dcsManager, dcsHandle), counter, dcsManager,
                                                   dcsHandle, transactionHandle, errorInfo);
}

bool CControllerGainsDekt::DektReadProbeCapture(CGatewayKMXtoKora4* gateway, uint16_t counterIndex, int32_t* position,
                                                CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    // The counter index is passed on unchanged, with no range check at this level. What is added
    // here is the set of axis addresses, which for axis 2 all lie in object 0x4070.
    return CControllerGainsKora4::ReadProbeCapture(gateway, AxisTouchProbe(dcsManager, dcsHandle), counterIndex,
                                                   position, dcsManager, dcsHandle, transactionHandle, errorInfo);
}
