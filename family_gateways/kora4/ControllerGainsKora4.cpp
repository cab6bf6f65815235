/*
 * Maps controller and gain numbers to object addresses, reads the value behind an analog input
 * configuration, writes analog set-point characteristics and evaluates touch probe state. Several
 * functions come as two overloads: the short one passes the Kora4 address set to the one that does
 * the work, so the same logic can serve other address sets. Nothing is kept between calls; device
 * values are read through the caller's gateway whenever they are needed. A characteristic is
 * written as four separate values, and a failed write ends the sequence, leaving the earlier
 * values on the device.
 */
#include "family_gateways/kora4/ControllerGainsKora4.h"

#include "core/command/ParameterBase.h"
#include "core/error/ErrorCodes.h"
#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
// The input voltage range of an analog set-point characteristic, in mV.
constexpr int32_t kCharacteristicVoltageLimit = 10000;
constexpr uint16_t kCurrentCharacteristic = 0x3170;
constexpr uint16_t kVelocityCharacteristic = 0x3171;
// Read by SetCharacteristic as the Y limit of the current characteristic; kMaxMotorSpeed plays the
// same part for velocity.
constexpr CControllerGainsKora4::SObjectAddress kCurrentLimit = {0x3001, 2};
constexpr CControllerGainsKora4::SObjectAddress kMaxMotorSpeed = {0x6080, 0};
// Only the top byte of this value is used: a signed power of ten that WriteCharacteristicValue
// applies to velocity Y values.
constexpr CControllerGainsKora4::SObjectAddress kVelocitySiUnit = {0x60A9, 0};
// This address and kVelocityDemand are fixed for every address set given to ReadAnalogInputState,
// whereas the nominal current address comes from the set.
constexpr CControllerGainsKora4::SObjectAddress kTargetTorque = {0x6071, 0};
constexpr CControllerGainsKora4::SObjectAddress kVelocityDemand = {0x606B, 0};

// Names the member of SGainObjects that holds a row's object index. The rows thus stay free of
// device addresses, and GroupObject resolves the group once the set is known.
enum class EGainGroup : uint8_t
{
    Current,
    Velocity,
    VelocityObserver,
    Position,
    DualLoop,
};

// One supported pair of controller and gain numbers with the place where its value lives. The pair
// is the search key; group, sub-index and type are the answer.
struct SGainRow
{
    uint16_t controller;
    uint16_t gain;
    EGainGroup group;
    uint8_t subIndex;
    int type;
};

constexpr int kGain32 = ParameterType::UInt32;
constexpr int kGain16 = ParameterType::UInt16;

// Each controller and gain pair may appear once, because the search stops at the first match.
// Controllers 10 and 11 share the Velocity rows for gains 1, 2, 10 and 11, so both numbers lead to
// the same device value. Gain 110 of controller 21 is the one 16-bit entry; a caller that assumed
// 32 bits for it would use the wrong size.
constexpr SGainRow kGainRows[] = {
    {1, 1, EGainGroup::Current, 1, kGain32},
    {1, 2, EGainGroup::Current, 2, kGain32},
    {10, 1, EGainGroup::Velocity, 1, kGain32},
    {10, 2, EGainGroup::Velocity, 2, kGain32},
    {10, 10, EGainGroup::Velocity, 3, kGain32},
    {10, 11, EGainGroup::Velocity, 4, kGain32},
    {11, 1, EGainGroup::Velocity, 1, kGain32},
    {11, 2, EGainGroup::Velocity, 2, kGain32},
    {11, 10, EGainGroup::Velocity, 3, kGain32},
    {11, 11, EGainGroup::Velocity, 4, kGain32},
    {11, 20, EGainGroup::VelocityObserver, 1, kGain32},
    {11, 21, EGainGroup::VelocityObserver, 2, kGain32},
    {11, 22, EGainGroup::VelocityObserver, 3, kGain32},
    {20, 1, EGainGroup::Position, 1, kGain32},
    {20, 2, EGainGroup::Position, 2, kGain32},
    {20, 3, EGainGroup::Position, 3, kGain32},
    {20, 10, EGainGroup::Position, 4, kGain32},
    {20, 11, EGainGroup::Position, 5, kGain32},
    {21, 1, EGainGroup::DualLoop, 0x20, kGain32},
    {21, 2, EGainGroup::DualLoop, 0x21, kGain32},
    {21, 10, EGainGroup::DualLoop, 0x22, kGain32},
    {21, 11, EGainGroup::DualLoop, 0x23, kGain32},
    {21, 20, EGainGroup::DualLoop, 0x30, kGain32},
    {21, 21, EGainGroup::DualLoop, 0x31, kGain32},
    {21, 22, EGainGroup::DualLoop, 0x32, kGain32},
    {21, 101, EGainGroup::DualLoop, 1, kGain32},
    {21, 102, EGainGroup::DualLoop, 2, kGain32},
    {21, 110, EGainGroup::DualLoop, 3, kGain16},
    {21, 120, EGainGroup::DualLoop, 0x10, kGain32},
    {21, 121, EGainGroup::DualLoop, 0x11, kGain32},
    {21, 122, EGainGroup::DualLoop, 0x12, kGain32},
    {21, 123, EGainGroup::DualLoop, 0x13, kGain32},
    {21, 124, EGainGroup::DualLoop, 0x14, kGain32},
};

// DualLoop leaves the switch and takes the final return, so a value is returned on every path.
// There is no default label, which lets compilers that check enum switches report a group added
// without a case.
uint16_t GroupObject(const CControllerGainsKora4::SGainObjects& objects, EGainGroup group)
{
    switch (group)
    {
    case EGainGroup::Current:
        return objects.current;
    case EGainGroup::Velocity:
        return objects.velocity;
    case EGainGroup::VelocityObserver:
        return objects.velocityObserver;
    case EGainGroup::Position:
        return objects.position;
    case EGainGroup::DualLoop:
        break;
    }
    return objects.dualLoop;
}

// Reports through the gateway's error handling when there is one and otherwise writes the code
// straight into errorInfo, which may be null. The gateway itself is dereferenced unchecked, so
// callers test it for null first.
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

// A single-precision value truncated toward zero; false when it is not a number or lies outside
// the 32-bit signed range.
bool TruncateToInt32(float value, int32_t& result)
{
    // This is 2 to the power 31, which a float holds exactly. The largest int32_t, 2147483647, has
    // no float of its own and would round up to this value, hence the upper test with >= while
    // -2147483648 is still accepted. Converting a float outside the range would be undefined
    // behaviour.
    constexpr float kLimit = 2147483648.0F;
    if (!std::isfinite(value) || value >= kLimit || value < -kLimit)
    {
        return false;
    }
    result = static_cast<int32_t>(value);
    return true;
}

// A function code of 1 or 2 bytes, zero-extended.
bool ReadFunctionCode(CGatewayKMXtoKora4* gateway, const CControllerGainsKora4::SObjectAddress& object, uint8_t size,
                      uint16_t* function, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                      uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    // Every size other than 1 is read as two bytes.
    if (size != 1)
    {
        return gateway->ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, object.index, object.subIndex,
                                         function, errorInfo) != 0;
    }
    // The byte is read into its own variable and then widened. Handing the 16-bit target to a
    // one-byte read would fill only half of it. The target is assigned even when the read fails.
    uint8_t code = 0;
    const bool ok = gateway->ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, object.index, object.subIndex,
                                             &code, errorInfo) != 0;
    *function = code;
    return ok;
}

// Works in 64 bits because the magnitude of the smallest int32_t, 2147483648, does not fit in 32
// bits and negating it there would overflow.
int64_t Magnitude(int64_t value)
{
    return value < 0 ? -value : value;
}

// value x 10 to the power -exponent in double precision, limited to the 32-bit signed range and
// truncated; unchanged for exponent 0.
int32_t ToVelocityUnit(int32_t value, int8_t exponent)
{
    if (exponent == 0)
    {
        return value;
    }
    // A negative exponent enlarges the number: 1500 with exponent -3 becomes 1500000, while 1505
    // with exponent 1 becomes 150.5 and is cut to 150. The limits are tested before the cast
    // because converting an out-of-range double is undefined; 3000000 with exponent -3 would be
    // 3000000000 and ends as 2147483647.
    const double scaled = static_cast<double>(value) * std::pow(10.0, -static_cast<double>(exponent));
    if (scaled >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    {
        return std::numeric_limits<int32_t>::max();
    }
    if (scaled <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(scaled);
}
}

// These initialisers are positional and must follow the member order of their structs. The entries
// look alike to the compiler, so two swapped indices would still build and send gains to the wrong
// object.
const CControllerGainsKora4::SGainObjects CControllerGainsKora4::kKora4GainObjects = {0x30A0, 0x30A2, 0x30A3, 0x30A1,
                                                                                      0x30AE};
// The single plain number is the function code size: 1 makes ReadFunctionCode use a one-byte read.
// Function and value entries with the same position belong to the same input.
const CControllerGainsKora4::SAnalogInputObjects CControllerGainsKora4::kKora4AnalogInputObjects = {
    {0x3001, 1}, {{0x3161, 1}, {0x3161, 2}}, 1, {{0x3160, 1}, {0x3160, 2}}};
const CControllerGainsKora4::STouchProbeObjects CControllerGainsKora4::kKora4TouchProbeObjects = {
    {0x60B8, 0}, {0x60B9, 0}, {0x60BA, 0}, {0x60BB, 0}, {0x60D5, 0}, {0x60D6, 0}};

CControllerGainsKora4::~CControllerGainsKora4() = default;

bool CControllerGainsKora4::GetGainObject(uint16_t controller, uint16_t gain, uint16_t* index, uint16_t* subIndex,
                                          int* type, CErrorInfo* errorInfo)
{
    return GetGainObject(kKora4GainObjects, controller, gain, index, subIndex, type, errorInfo);
}

// Searches kGainRows for the exact pair and combines the row with the given address set.
// Controller 11 with gain 20, for example, yields the velocity observer object, sub-index 1 and
// the 32-bit type. Each output pointer may be null when the caller does not need it, and an
// unknown pair leaves all outputs untouched.
bool CControllerGainsKora4::GetGainObject(const SGainObjects& objects, uint16_t controller, uint16_t gain,
                                          uint16_t* index, uint16_t* subIndex, int* type, CErrorInfo* errorInfo)
{
    const auto row = std::find_if(std::begin(kGainRows), std::end(kGainRows),
                                  [&](const SGainRow& candidate)
                                  { return candidate.controller == controller && candidate.gain == gain; });
    if (row == std::end(kGainRows))
    {
        if (errorInfo != nullptr)
        {
            errorInfo->SetError(ErrorCode::kControllerGainNotSupported);
        }
        return false;
    }
    if (index != nullptr)
    {
        *index = GroupObject(objects, row->group);
    }
    if (subIndex != nullptr)
    {
        *subIndex = row->subIndex;
    }
    if (type != nullptr)
    {
        *type = row->type;
    }
    return true;
}

bool CControllerGainsKora4::ReadAnalogInputState(CGatewayKMXtoKora4* gateway, int32_t* value, uint16_t configuration,
                                                 CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                 uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    return ReadAnalogInputState(gateway, kKora4AnalogInputObjects, value, configuration, dcsManager, dcsHandle,
                                transactionHandle, errorInfo);
}

// Chooses the source by configuration number: 0 computes a current from the target torque, 1 reads
// the velocity demand, 14 and 15 search for an analog input by its assigned function. Any other
// number is an error. Once both pointers have passed the null test the output is cleared, so early
// failures leave 0 in it.
bool CControllerGainsKora4::ReadAnalogInputState(CGatewayKMXtoKora4* gateway, const SAnalogInputObjects& objects,
                                                 int32_t* value, uint16_t configuration,
                                                 CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                 uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (gateway == nullptr || value == nullptr)
    {
        return false;
    }
    *value = 0;
    switch (configuration)
    {
    case 0:
    {
        uint32_t nominalCurrent = 0;
        uint16_t targetTorque = 0;
        // Both reads must succeed; the torque is not requested when the nominal current fails.
        if (!gateway->ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, objects.nominalCurrent.index,
                                       objects.nominalCurrent.subIndex, &nominalCurrent, errorInfo) ||
            !gateway->ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kTargetTorque.index,
                                       kTargetTorque.subIndex, &targetTorque, errorInfo))
        {
            return false;
        }
        // Signed 32-bit arithmetic, product wrapping as the device's own does.
        const auto product = static_cast<int32_t>(
            static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(targetTorque))) * nominalCurrent);
        *value = product / 1000;
        return true;
    }
    case 1:
    {
        // Read as raw 32 bits and reinterpreted as signed: 0xFFFFFF9C is reported as -100.
        uint32_t velocity = 0;
        const bool ok = gateway->ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kVelocityDemand.index,
                                                  kVelocityDemand.subIndex, &velocity, errorInfo);
        *value = static_cast<int32_t>(velocity);
        return ok;
    }
    case 14:
    case 15:
    {
        // Configuration 14 looks for function code 1, configuration 15 for code 0.
        const uint16_t wantedFunction = configuration == 14 ? 1 : 0;
        // The inputs are tried in order, so the first wins if both carry the wanted function. A
        // failed function read ends the search rather than moving on to the next input.
        for (int input = 0; input < 2; ++input)
        {
            uint16_t function = 0;
            if (!ReadFunctionCode(gateway, objects.function[input], objects.functionSize, &function, dcsManager,
                                  dcsHandle, transactionHandle, errorInfo))
            {
                return false;
            }
            if (function == wantedFunction)
            {
                // The input value is a signed 16-bit number: 0xFF38 becomes -200.
                uint16_t analogValue = 0;
                const bool ok =
                    gateway->ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, objects.value[input].index,
                                              objects.value[input].subIndex, &analogValue, errorInfo);
                *value = static_cast<int16_t>(analogValue);
                return ok;
            }
        }
        // Reached when both function codes were read but neither input has the wanted one.
        SetGatewayError(gateway, ErrorCode::kConfigurationNotSupported, errorInfo);
        return false;
    }
    default:
        SetGatewayError(gateway, ErrorCode::kSdoValueRangeExceeded, errorInfo);
        return false;
    }
}

bool CControllerGainsKora4::SetAnalogCurrentCharacteristic(CGatewayKMXtoKora4* gateway, float scaling, int32_t offset,
                                                           CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                           uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    // The false argument keeps Y values as computed, with no velocity unit conversion.
    return SetCharacteristic(gateway, kCurrentCharacteristic, kCurrentLimit, false, scaling, offset, dcsManager,
                             dcsHandle, transactionHandle, errorInfo);
}

bool CControllerGainsKora4::SetAnalogVelocityCharacteristic(CGatewayKMXtoKora4* gateway, float scaling, int32_t offset,
                                                            CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                            uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    // The true argument makes WriteCharacteristicValue convert the Y values, so the limit and the
    // offset are used here before that conversion.
    return SetCharacteristic(gateway, kVelocityCharacteristic, kMaxMotorSpeed, true, scaling, offset, dcsManager,
                             dcsHandle, transactionHandle, errorInfo);
}

// Describes the straight line y = slope * x + offset by two points, stored in sub-indices 1 to 4
// as X1, Y1, X2, Y2. A sloped line is cut where it leaves the box of +-10000 mV and +-limit;
// without a slope, or without a readable limit, a horizontal line is written instead.
bool CControllerGainsKora4::SetCharacteristic(CGatewayKMXtoKora4* gateway, uint16_t characteristic,
                                              SObjectAddress limitObject, bool scaleToVelocityUnit, float scaling,
                                              int32_t offset, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                              uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (gateway == nullptr)
    {
        return false;
    }
    uint32_t limitValue = 0;
    const bool limitRead = gateway->ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, limitObject.index,
                                                     limitObject.subIndex, &limitValue, errorInfo) != 0;
    // A failed limit read gives 0, which later clamps the flat line's Y to 0 whatever the offset.
    const int32_t limit = limitRead ? static_cast<int32_t>(limitValue) : 0;
    // X counts in mV, so scaling is the change of Y per 1000 mV: 500 gives a slope of 0.5.
    const float slope = scaling / 1000.0F;

    // Binds the arguments shared by the four writes, so that the chains below show only sub-index
    // and value.
    const auto write = [&](uint8_t subIndex, int32_t value)
    {
        return WriteCharacteristicValue(gateway, characteristic, subIndex, value, scaleToVelocityUnit, dcsManager,
                                        dcsHandle, transactionHandle, errorInfo);
    };

    // The slope must not be 0 because the intersection divides by it. A scaling that is not a
    // number passes this test but yields no points and is refused below.
    if (limitRead && slope != 0.0F)
    {
        std::vector<SPoint> points;
        // Fails, for example, with slope 0.1, offset 5000 and limit 3000: Y runs from 4000 to 6000
        // over the voltage range and never enters the box.
        if (!IntersectLineWithBox(slope, offset, kCharacteristicVoltageLimit, limit, points))
        {
            SetGatewayError(gateway, ErrorCode::kSdoValueRangeExceeded, errorInfo);
            return false;
        }
        // The points arrive in the order of the edges tested, not by X. Slope 0.5, offset 0 and
        // limit 3000 give (6000, 3000) before (-6000, -3000), and the swap puts the lower voltage
        // first.
        if (points[1].x < points[0].x)
        {
            std::swap(points[0], points[1]);
        }
        return write(1, points[0].x) && write(2, points[0].y) && write(3, points[1].x) && write(4, points[1].y);
    }

    // A flat characteristic at the offset, within the limit.
    const int64_t magnitude = Magnitude(limit);
    // The limit's magnitude is used because a raw value above 2147483647 turns negative in the
    // cast, and std::clamp requires the lower bound not to exceed the upper one. An offset of 4000
    // with limit 3000 becomes 3000.
    const auto y = static_cast<int32_t>(std::clamp<int64_t>(offset, -magnitude, magnitude));
    return write(1, -kCharacteristicVoltageLimit) && write(3, kCharacteristicVoltageLimit) && write(2, y) &&
           write(4, y);
}

bool CControllerGainsKora4::WriteCharacteristicValue(CGatewayKMXtoKora4* gateway, uint16_t characteristic,
                                                     uint8_t subIndex, int32_t value, bool scaleToVelocityUnit,
                                                     CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                     uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    // Y values of the velocity characteristic are written in the device's velocity unit.
    const bool isY = subIndex == 2 || subIndex == 4;
    if (scaleToVelocityUnit && isY)
    {
        // The unit is read for every Y value, so a velocity characteristic costs two extra reads.
        // If one fails, nothing is written for this sub-index.
        uint32_t siUnit = 0;
        if (!gateway->ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kVelocitySiUnit.index,
                                       kVelocitySiUnit.subIndex, &siUnit, errorInfo))
        {
            return false;
        }
        // The top byte holds the exponent in two's complement, so 0xFD means -3 and the value is
        // multiplied by 1000. The int8_t cast is what keeps the sign.
        value = ToVelocityUnit(value, static_cast<int8_t>(siUnit >> 24));
    }
    return gateway->WriteObjectInt32(dcsManager, dcsHandle, transactionHandle, characteristic, subIndex, value,
                                     errorInfo) != 0;
}

// Finds the points where the line meets the edges of a box centred on the origin. Each edge gives
// at most one point, and only if it lies within the extent of that edge. Exactly two points count
// as success; the caller may use the list only then. The slope must not be 0.
bool CControllerGainsKora4::IntersectLineWithBox(float slope, int32_t offset, int32_t xLimit, int32_t yLimit,
                                                 std::vector<SPoint>& points)
{
    points.clear();
    const int64_t xMagnitude = xLimit;
    // The vertical limit may be negative, so its magnitude serves for the comparison; the
    // horizontal one is passed as a positive constant.
    const int64_t yMagnitude = Magnitude(yLimit);
    const auto offsetValue = static_cast<float>(offset);

    // Top and bottom edges: X where Y reaches +-yLimit.
    for (const int64_t edgeY : {static_cast<int64_t>(yLimit), -static_cast<int64_t>(yLimit)})
    {
        int32_t x = 0;
        // Solves the line for X. The difference is formed in 64 bits, as edge and offset together
        // can exceed 32 bits. The range test sees the truncated number, so 10000.5 still counts as
        // 10000.
        if (TruncateToInt32(static_cast<float>(edgeY - offset) / slope, x) && Magnitude(x) <= xMagnitude)
        {
            points.push_back({x, static_cast<int32_t>(edgeY)});
        }
    }
    // Right and left edges: Y at X = +-xLimit.
    for (const int64_t edgeX : {static_cast<int64_t>(xLimit), -static_cast<int64_t>(xLimit)})
    {
        int32_t y = 0;
        // Solves for Y at a fixed voltage. Slope 0.5 and offset 0 give 5000 at the right edge,
        // which limit 3000 rejects, so that line keeps only its top and bottom points.
        if (TruncateToInt32(static_cast<float>(edgeX) * slope + offsetValue, y) && Magnitude(y) <= yMagnitude)
        {
            points.push_back({static_cast<int32_t>(edgeX), y});
        }
    }
    return points.size() == 2;
}

bool CControllerGainsKora4::GetProbeEdgeType(CGatewayKMXtoKora4* gateway, uint8_t* edgeType,
                                             CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                             uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    return GetProbeEdgeType(gateway, kKora4TouchProbeObjects, edgeType, dcsManager, dcsHandle, transactionHandle,
                            errorInfo);
}

bool CControllerGainsKora4::GetProbeEdgeType(CGatewayKMXtoKora4* gateway, const STouchProbeObjects& objects,
                                             uint8_t* edgeType, CDeviceCommandSetManager* dcsManager,
                                             uint32_t dcsHandle, uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (gateway == nullptr || edgeType == nullptr)
    {
        return false;
    }
    *edgeType = 0;
    uint16_t function = 0;
    if (!gateway->ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, objects.function.index,
                                   objects.function.subIndex, &function, errorInfo))
    {
        return false;
    }
    // Bits 4 and 5 of the function word are the table index: 0x0010 gives positive, 0x0020
    // negative, 0x0030 both. The mask keeps the index within the four entries.
    static constexpr uint8_t kEdgeTypes[] = {kEdgeNone, kEdgePositive, kEdgeNegative, kEdgeBoth};
    *edgeType = kEdgeTypes[(function >> 4) & 3];
    return true;
}

// Turns edge type 0, 1 or 2 into the bits that GetProbeEdgeType decodes: 0x30 for both edges, 0x10
// for positive, 0x20 for negative. From 3 upward it returns false and leaves the pattern alone.
bool CControllerGainsKora4::GetEdgePattern(uint8_t edgeType, uint16_t* pattern)
{
    static constexpr uint16_t kPatterns[] = {0x30, 0x10, 0x20};
    if (edgeType >= std::size(kPatterns) || pattern == nullptr)
    {
        return false;
    }
    *pattern = kPatterns[edgeType];
    return true;
}

bool CControllerGainsKora4::GetProbeMode(CGatewayKMXtoKora4* gateway, uint8_t* mode,
                                         CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    return GetProbeMode(gateway, kKora4TouchProbeObjects, mode, dcsManager, dcsHandle, transactionHandle, errorInfo);
}

// Bit 1 of the function word decides first: when set, the mode is continuous and the edges do not
// matter. Otherwise the edge selection separates the two first-event modes, so 0x0031 means both
// edges and 0x0011 one edge. A failed first read leaves the continuous mode in the output.
bool CControllerGainsKora4::GetProbeMode(CGatewayKMXtoKora4* gateway, const STouchProbeObjects& objects, uint8_t* mode,
                                         CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (gateway == nullptr || mode == nullptr)
    {
        return false;
    }
    *mode = kModeContinuous;
    uint16_t function = 0;
    if (!gateway->ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, objects.function.index,
                                   objects.function.subIndex, &function, errorInfo))
    {
        return false;
    }
    if ((function & 0x0002) != 0)
    {
        return true;
    }
    uint8_t edgeType = kEdgeNone;
    // Reads the function word a second time. Every result other than both edges, including no edge
    // or a failed read, ends as the one-edge mode.
    const bool ok = GetProbeEdgeType(gateway, objects, &edgeType, dcsManager, dcsHandle, transactionHandle, errorInfo);
    *mode = ok && edgeType == kEdgeBoth ? kModeFirstEventBothEdges : kModeFirstEventOneEdge;
    return ok;
}

// Reports which edges have a stored event: bit 1 of the status for positive, bit 2 for negative,
// so 0x0006 means both. Each flag comes from its own read of the status. If the second read fails,
// the positive flag is already set, so callers must use the flags only after success.
bool CControllerGainsKora4::ReadStoredEdges(CGatewayKMXtoKora4* gateway, const STouchProbeObjects& objects,
                                            bool* positive, bool* negative, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    uint16_t status = 0;
    if (!gateway->ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, objects.status.index,
                                   objects.status.subIndex, &status, errorInfo))
    {
        return false;
    }
    *positive = (status & 0x0002) != 0;
    if (!gateway->ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, objects.status.index,
                                   objects.status.subIndex, &status, errorInfo))
    {
        return false;
    }
    *negative = (status & 0x0004) != 0;
    return true;
}

bool CControllerGainsKora4::ReadProbeCounter(CGatewayKMXtoKora4* gateway, uint16_t* counter,
                                             CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                             uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    return ReadProbeCounter(gateway, kKora4TouchProbeObjects, counter, dcsManager, dcsHandle, transactionHandle,
                            errorInfo);
}

// Uses the stored edges to pick the counter: one stored edge means its own counter, two mean that
// both counters are read and the probe mode decides how they combine.
bool CControllerGainsKora4::ReadProbeCounter(CGatewayKMXtoKora4* gateway, const STouchProbeObjects& objects,
                                             uint16_t* counter, CDeviceCommandSetManager* dcsManager,
                                             uint32_t dcsHandle, uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (gateway == nullptr || counter == nullptr)
    {
        return false;
    }
    *counter = 0;
    bool positive = false;
    bool negative = false;
    if (!ReadStoredEdges(gateway, objects, &positive, &negative, dcsManager, dcsHandle, transactionHandle, errorInfo))
    {
        return false;
    }
    if (!positive && !negative)
    {
        SetGatewayError(gateway, ErrorCode::kSdoValueRangeExceeded, errorInfo);
        return true;
    }
    // Shared by the single-edge and two-edge paths; turns the gateway's status into a bool.
    const auto readCounter = [&](const SObjectAddress& object, uint16_t* value)
    {
        return gateway->ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, object.index, object.subIndex, value,
                                         errorInfo) != 0;
    };
    if (!negative)
    {
        return readCounter(objects.positiveCounter, counter);
    }
    if (!positive)
    {
        return readCounter(objects.negativeCounter, counter);
    }
    uint16_t positiveCount = 0;
    uint16_t negativeCount = 0;
    // The negative counter is read only after the positive one succeeded. On failure the output
    // takes the positive count held so far, together with a false result.
    if (!readCounter(objects.positiveCounter, &positiveCount) || !readCounter(objects.negativeCounter, &negativeCount))
    {
        *counter = positiveCount;
        return false;
    }
    uint8_t mode = kModeContinuous;
    // Counts of 3 and 2 give 5 in the continuous and both-edge modes, but 3 in the one-edge mode
    // or when the mode cannot be read. The sum wraps at 16 bits: 65535 and 2 give 1.
    const bool modeRead = GetProbeMode(gateway, objects, &mode, dcsManager, dcsHandle, transactionHandle, errorInfo);
    *counter = modeRead && mode != kModeFirstEventOneEdge ? static_cast<uint16_t>(positiveCount + negativeCount)
                                                          : positiveCount;
    return modeRead;
}

bool CControllerGainsKora4::ReadProbeCapture(CGatewayKMXtoKora4* gateway, uint16_t counterIndex, int32_t* position,
                                             CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                             uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    return ReadProbeCapture(gateway, kKora4TouchProbeObjects, counterIndex, position, dcsManager, dcsHandle,
                            transactionHandle, errorInfo);
}

// Treats the stored captures as a short list, positive edge before negative, and counterIndex as
// the position in it. The list holds no more than two entries, so an index above 1 is an error, as
// is any index without a stored edge.
bool CControllerGainsKora4::ReadProbeCapture(CGatewayKMXtoKora4* gateway, const STouchProbeObjects& objects,
                                             uint16_t counterIndex, int32_t* position,
                                             CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                             uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (gateway == nullptr || position == nullptr)
    {
        return false;
    }
    *position = 0;
    bool positive = false;
    bool negative = false;
    if (!ReadStoredEdges(gateway, objects, &positive, &negative, dcsManager, dcsHandle, transactionHandle, errorInfo))
    {
        SetGatewayError(gateway, ErrorCode::kSdoValueRangeExceeded, errorInfo);
        return false;
    }
    const SObjectAddress* chosen = nullptr;
    // Index 0 is the first capture present: the positive one if stored, otherwise the negative
    // one.
    if (counterIndex == 0 && (positive || negative))
    {
        chosen = positive ? &objects.positivePosition : &objects.negativePosition;
    }
    else if (counterIndex == 1 && positive && negative)
    {
        chosen = &objects.negativePosition;
    }
    if (chosen == nullptr)
    {
        SetGatewayError(gateway, ErrorCode::kSdoValueRangeExceeded, errorInfo);
        return false;
    }
    // Positions are signed, so the raw 32 bits are reinterpreted: 0xFFFFFC18 becomes -1000.
    uint32_t captured = 0;
    const bool ok = gateway->ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, chosen->index, chosen->subIndex,
                                              &captured, errorInfo) != 0;
    *position = static_cast<int32_t>(captured);
    return ok;
}
