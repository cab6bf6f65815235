// TDriveObjectLists: the object lists that the drive command tables of the Kora3, Soriv, Torv and
// Lumo families move alike (the CiA 402 actual values, targets, profiles, windows and halts, and
// the objects these drives share beside them), for a table object (TObject) that begins with
// index, subIndex, size, bit, constant, value and optional. A table takes a list from here where its drive
// moves exactly these objects and keeps a list of its own where the drive differs.
#pragma once

#include "core/od/CiA402Objects.h"

#include <cstdint>

template <class TObject>
struct TDriveObjectLists
{
    // An object written with a fixed value instead of an input.
    static constexpr TObject Constant(uint16_t index, uint8_t subIndex, uint8_t size, uint32_t value)
    {
        TObject object{};
        object.index = index;
        object.subIndex = subIndex;
        object.size = size;
        object.constant = true;
        object.value = value;
        return object;
    }
    // Bit `bit` of a 2-byte word, read as a Bool.
    static constexpr TObject Bit(uint16_t index, uint8_t subIndex, int8_t bit)
    {
        TObject object{};
        object.index = index;
        object.subIndex = subIndex;
        object.size = 2;
        object.bit = bit;
        return object;
    }

    // Configuration: regulator gains and feed-forward, limits, motor and position sensor.
    static constexpr TObject kPositionGain[] = {{0x60FB, 1, 2}, {0x60FB, 2, 2}, {0x60FB, 3, 2}};
    static constexpr TObject kPositionFeedForward[] = {{0x60FB, 4, 2}, {0x60FB, 5, 2}};
    static constexpr TObject kVelocityGain[] = {{0x60F9, 1, 2}, {0x60F9, 2, 2}};
    static constexpr TObject kVelocityFeedForward[] = {{0x60F9, 4, 2}, {0x60F9, 5, 2}};
    static constexpr TObject kCurrentGain[] = {{0x60F6, 1, 2}, {0x60F6, 2, 2}};
    static constexpr TObject kMaxFollowingError[] = {{0x6065, 0, 4}};
    static constexpr TObject kMaxProfileVelocity[] = {{0x607F, 0, 4}};
    static constexpr TObject kMaxAcceleration[] = {{0x60C5, 0, 4}};
    // Motor type, nominal current, output current limit, pole pairs and thermal time constant.
    static constexpr TObject kMotor[] = {
        {CiA402Object::kMotorType, 0, 2}, {0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 3, 1}, {0x6410, 5, 2}};
    static constexpr TObject kMotorType[] = {{CiA402Object::kMotorType, 0, 2}};
    static constexpr TObject kDcMotor[] = {{0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 5, 2}};
    static constexpr TObject kEcMotor[] = {{0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 5, 2}, {0x6410, 3, 1}};
    static constexpr TObject kEncoder[] = {{0x2210, 1, 2}, {0x2210, 2, 2}};
    static constexpr TObject kSensorType[] = {{0x2210, 2, 2}};
    static constexpr TObject kIncEncoder[] = {{0x2210, 1, 4}, Bit(0x2210, 4, 0)};
    static constexpr TObject kHallSensor[] = {Bit(0x2210, 4, 1)};

    // Device and errors: a fault reset clears the device errors.
    static constexpr TObject kDeviceType[] = {{0x1000, 0, 4}};
    static constexpr TObject kFaultReset[] = {
        Constant(CiA402Object::kControlword, 0, 2, CiA402Controlword::kFaultReset)};
    static constexpr TObject kBaseSectorVersion[] = {{0x2003, 5, 2}};
    // Identity: vendor id, product code, revision number and serial number.
    static constexpr TObject kVendorId[] = {{CanOpenObject::kIdentity, 1, 4}};
    static constexpr TObject kProductCode[] = {{CanOpenObject::kIdentity, 2, 4}};
    static constexpr TObject kRevisionNumber[] = {{CanOpenObject::kIdentity, 3, 4}};
    static constexpr TObject kIdentitySerialNumber[] = {{CanOpenObject::kIdentity, 4, 4}};

    // Inputs, outputs and the position marker.
    static constexpr TObject kDigitalInputs[] = {{0x2071, 1, 2}};
    static constexpr TObject kDigitalOutputs[] = {{0x2078, 1, 2}};
    static constexpr TObject kPositionMarkerParameter[] = {{0x2074, 2, 1}, {0x2074, 3, 1}};
    static constexpr TObject kPositionMarkerCounter[] = {{0x2074, 4, 2}};
    static constexpr TObject kResetPositionMarkerCounter[] = {Constant(0x2074, 4, 2, 0)};

    // Motion: target reached (statusword bit 10), current, position and velocities.
    static constexpr TObject kMovementState[] = {Bit(CiA402Object::kStatusword, 0, 10)};
    static constexpr TObject kCurrentIs[] = {{0x6078, 0, 2}};
    static constexpr TObject kPositionIs[] = {{0x6064, 0, 4}};
    static constexpr TObject kVelocityIs[] = {{0x606C, 0, 4}};
    static constexpr TObject kVelocityIsAveraged[] = {{0x30D3, 1, 4}};

    // Operation modes: mode and its display, set-points, homing, profiles, windows (0xFFFFFFFF
    // switches one off) and halts. Homing runs the method, then enable operation and the start bit;
    // a stop clears the start bit again. The homing state reads homing attained, statusword bit 12
    // (its homing error stays false). The homing parameters are the acceleration, the speeds of
    // the switch and the zero search, the home offset, the current threshold (whose read may fail)
    // and the home position.
    static constexpr TObject kOperationMode[] = {{CiA402Object::kModesOfOperation, 0, 1}};
    static constexpr TObject kOperationModeDisplay[] = {{0x6061, 0, 1}};
    static constexpr TObject kCurrentMust[] = {{0x2030, 0, 2}};
    static constexpr TObject kVelocityMust[] = {{0x206B, 0, 4}};
    static constexpr TObject kPositionMust[] = {{0x2062, 0, 4}};
    static constexpr TObject kFindHome[] = {{CiA402Object::kHomingMethod, 0, 1},
                                            Constant(CiA402Object::kControlword, 0, 2, 0x000F),
                                            Constant(CiA402Object::kControlword, 0, 2, 0x001F)};
    static constexpr TObject kStopHoming[] = {Constant(CiA402Object::kControlword, 0, 2, 0x001F),
                                              Constant(CiA402Object::kControlword, 0, 2, 0x000F)};
    static constexpr TObject kHomingParameterReads[] = {{0x609A, 0, 4}, {0x6099, 1, 4}, {0x6099, 2, 4},
                                                        {0x607C, 0, 4}, {0x2080, 0, 2, -1, false, 0, true},
                                                        {0x2081, 0, 4}};
    static constexpr TObject kHomingParameterWrites[] = {{0x609A, 0, 4}, {0x6099, 1, 4}, {0x6099, 2, 4},
                                                         {0x607C, 0, 4}, {0x2080, 0, 2}, {0x2081, 0, 4}};
    static constexpr TObject kHomePosition[] = {{0x2081, 0, 4}};
    static constexpr TObject kHomingState[] = {Bit(CiA402Object::kStatusword, 0, 12)};
    static constexpr TObject kPositionProfile[] = {{0x6081, 0, 4}, {0x6083, 0, 4}, {0x6084, 0, 4}};
    static constexpr TObject kTargetPosition[] = {{CiA402Object::kTargetPosition, 0, 4}};
    static constexpr TObject kHalt[] = {Constant(CiA402Object::kControlword, 0, 2, 0x010F)};
    static constexpr TObject kPositionWindow[] = {{0x6067, 0, 4}, {0x6068, 0, 2}};
    static constexpr TObject kNoPositionWindow[] = {Constant(0x6067, 0, 4, 0xFFFFFFFF), Constant(0x6068, 0, 2, 0)};
    static constexpr TObject kTargetVelocity[] = {{CiA402Object::kTargetVelocity, 0, 4}};
    static constexpr TObject kVelocityProfile[] = {{0x6083, 0, 4}, {0x6084, 0, 4}};
    static constexpr TObject kMoveWithVelocity[] = {{CiA402Object::kTargetVelocity, 0, 4},
                                                    Constant(CiA402Object::kControlword, 0, 2, 0x000F)};
    static constexpr TObject kVelocityWindow[] = {{0x606D, 0, 4}, {0x606E, 0, 2}};
    static constexpr TObject kNoVelocityWindow[] = {Constant(0x606D, 0, 4, 0xFFFFFFFF), Constant(0x606E, 0, 2, 0)};

    // Drive 2: the position compare's reference position, the interpolated position buffer (its
    // underflow and overflow limits, the buffer configuration, the clearing, the free size) and
    // the trajectory started and stopped by the controlword.
    static constexpr TObject kReferencePosition[] = {{0x207A, 2, 4}};
    static constexpr TObject kIpmBufferLimits[] = {{0x20C4, 2, 2}, {0x20C4, 3, 2}};
    static constexpr TObject kIpmBufferParameter[] = {{0x20C4, 2, 2}, {0x20C4, 3, 2}, {0x60C4, 1, 4}};
    static constexpr TObject kClearIpmBuffer[] = {Constant(0x60C4, 6, 1, 0), Constant(0x60C4, 6, 1, 1)};
    static constexpr TObject kFreeIpmBufferSize[] = {{0x60C4, 2, 4}};
    static constexpr TObject kStartIpmTrajectory[] = {Constant(CiA402Object::kControlword, 0, 2, 0x000F),
                                                      Constant(CiA402Object::kControlword, 0, 2, 0x001F)};
    static constexpr TObject kStopIpmTrajectory[] = {Constant(CiA402Object::kControlword, 0, 2, 0x010F)};
    // The one input configuration that the master-encoder and the step/direction commands share:
    // scaling numerator and denominator, polarity, and the maximal profile velocity and acceleration.
    static constexpr TObject kScaledInput[] = {
        {0x2300, 2, 2}, {0x2300, 3, 2}, {0x2300, 4, 1}, {0x607F, 0, 4}, {0x60C5, 0, 4}};
};
