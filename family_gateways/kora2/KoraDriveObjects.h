// The objects that the Kora and Kora2 drive tables move alike for the commands they answer
// without a handler of their own; a list serves every command that moves the same objects.
#pragma once

#include "core/od/CiA402Objects.h"
#include "family_gateways/kora2/Kora2CommandTable.h"

namespace KoraDriveObjects
{
using CiA402Object::kControlword;
using CiA402Object::kStatusword;

// R, S, W and C are constexpr function pointers, so each list below stays a constant that the rows
// can point at. The order of entries in a list is the order of the command's returns or inputs;
// swapping two entries of equal size still compiles but swaps the caller's values.
inline constexpr auto R = Kora2Read;
inline constexpr auto S = Kora2SignedRead;
inline constexpr auto W = Kora2Write;
// A constant write consumes no input of the command.
inline constexpr auto C = Kora2Constant;

// The read list and the write list of a group keep the same order, so what a get command returns
// can be passed back unchanged to its set command.
inline constexpr SKora2Object kPositionGainReads[] = {R(0x60FB, 1, 2), R(0x60FB, 2, 2), R(0x60FB, 3, 2)};
inline constexpr SKora2Object kPositionGainWrites[] = {W(0x60FB, 1, 2), W(0x60FB, 2, 2), W(0x60FB, 3, 2)};
inline constexpr SKora2Object kPositionFeedForwardReads[] = {R(0x60FB, 4, 2), R(0x60FB, 5, 2)};
inline constexpr SKora2Object kPositionFeedForwardWrites[] = {W(0x60FB, 4, 2), W(0x60FB, 5, 2)};
inline constexpr SKora2Object kVelocityGainReads[] = {R(0x60F9, 1, 2), R(0x60F9, 2, 2)};
inline constexpr SKora2Object kVelocityGainWrites[] = {W(0x60F9, 1, 2), W(0x60F9, 2, 2)};
inline constexpr SKora2Object kCurrentGainReads[] = {R(0x60F6, 1, 2), R(0x60F6, 2, 2)};
inline constexpr SKora2Object kCurrentGainWrites[] = {W(0x60F6, 1, 2), W(0x60F6, 2, 2)};
inline constexpr SKora2Object kMaxFollowingErrorRead[] = {R(0x6065, 0, 4)};
inline constexpr SKora2Object kMaxFollowingErrorWrite[] = {W(0x6065, 0, 4)};
inline constexpr SKora2Object kMaxProfileVelocityRead[] = {R(0x607F, 0, 4)};
inline constexpr SKora2Object kMaxProfileVelocityWrite[] = {W(0x607F, 0, 4)};
// Sub-index 3 is a single byte between two-byte neighbours; each size must match the object's own.
inline constexpr SKora2Object kMotorReads[] = {R(0x6402, 0, 2), R(0x6410, 1, 2), R(0x6410, 2, 2), R(0x6410, 3, 1),
                                        R(0x6410, 5, 2)};
inline constexpr SKora2Object kMotorWrites[] = {W(0x6402, 0, 2), W(0x6410, 1, 2), W(0x6410, 2, 2), W(0x6410, 3, 1),
                                         W(0x6410, 5, 2)};
inline constexpr SKora2Object kMotorTypeRead[] = {R(0x6402, 0, 2)};
inline constexpr SKora2Object kMotorTypeWrite[] = {W(0x6402, 0, 2)};
inline constexpr SKora2Object kDcMotorReads[] = {R(0x6410, 1, 2), R(0x6410, 2, 2), R(0x6410, 5, 2)};
inline constexpr SKora2Object kDcMotorWrites[] = {W(0x6410, 1, 2), W(0x6410, 2, 2), W(0x6410, 5, 2)};
// Here sub-index 5 comes before 3, the reverse of kMotorReads, so the two lists cannot be merged
// or cut from one another.
inline constexpr SKora2Object kEcMotorReads[] = {R(0x6410, 1, 2), R(0x6410, 2, 2), R(0x6410, 5, 2), R(0x6410, 3, 1)};
inline constexpr SKora2Object kEcMotorWrites[] = {W(0x6410, 1, 2), W(0x6410, 2, 2), W(0x6410, 5, 2), W(0x6410, 3, 1)};
inline constexpr SKora2Object kEncoderReads[] = {R(0x2210, 1, 2), R(0x2210, 2, 2)};
inline constexpr SKora2Object kEncoderWrites[] = {W(0x2210, 1, 2), W(0x2210, 2, 2)};
inline constexpr SKora2Object kSensorTypeRead[] = {R(0x2210, 2, 2)};
// The encoder bit is bit 0 of 0x2210 sub-index 4 and the Hall bit below is bit 1 of the same word:
// 0x0002 answers 0 here and 1 there. Writing the whole word for one of them would overwrite the
// other, and both setters are handler rows.
inline constexpr SKora2Object kIncEncoderReads[] = {R(0x2210, 1, 4), Kora2BitRead(0x2210, 4, 2, 0)};
inline constexpr SKora2Object kHallSensorRead[] = {Kora2BitRead(0x2210, 4, 2, 1)};
// Sub-index 2 is read before 1, so the first return is sub-index 2.
inline constexpr SKora2Object kVersionReads[] = {R(0x2003, 2, 2), R(0x2003, 1, 2), R(0x2003, 3, 2), R(0x2003, 4, 2)};
inline constexpr SKora2Object kDeviceTypeRead[] = {R(0x1000, 0, 4)};
// 0x0080 sets only bit 7 of the controlword, the CiA 402 fault reset; the enable bits are written
// as 0 along with it.
inline constexpr SKora2Object kFaultReset[] = {C(kControlword, 0, 2, 0x0080)};
inline constexpr SKora2Object kNbOfDeviceErrorsRead[] = {R(0x1003, 0, 1)};
inline constexpr SKora2Object kBaseSectorVersionRead[] = {R(0x2003, 5, 2)};
inline constexpr SKora2Object kVendorIdRead[] = {R(0x1018, 1, 4)};
inline constexpr SKora2Object kProductCodeRead[] = {R(0x1018, 2, 4)};
inline constexpr SKora2Object kRevisionNumberRead[] = {R(0x1018, 3, 4)};
inline constexpr SKora2Object kIdentitySerialNumberRead[] = {R(0x1018, 4, 4)};
inline constexpr SKora2Object kNodeIdRead[] = {R(0x2000, 0, 1)};
inline constexpr SKora2Object kDigitalInputsRead[] = {R(0x2071, 1, 2)};
inline constexpr SKora2Object kDigitalOutputsRead[] = {R(0x2078, 1, 2)};
inline constexpr SKora2Object kDigitalOutputsWrite[] = {W(0x2078, 1, 2)};
inline constexpr SKora2Object kPositionMarkerParameterReads[] = {R(0x2074, 2, 1), R(0x2074, 3, 1)};
// The row that uses this list starts at input 1, not 0.
inline constexpr SKora2Object kPositionMarkerParameterWrites[] = {W(0x2074, 2, 1), W(0x2074, 3, 1)};
inline constexpr SKora2Object kPositionMarkerCounterRead[] = {R(0x2074, 4, 2)};
inline constexpr SKora2Object kResetPositionMarkerCounter[] = {C(0x2074, 4, 2, 0)};
// Only bit 10 is answered, so a statusword of 0x0437 gives 1 and 0x0037 gives 0.
inline constexpr SKora2Object kMovementStateRead[] = {Kora2BitRead(kStatusword, 0, 2, 10)};
// Sign extension matters for two-byte values: 0xFF9C answers -100 instead of 65436.
inline constexpr SKora2Object kCurrentIsRead[] = {S(0x6078, 0, 2)};
inline constexpr SKora2Object kCurrentIsAveragedRead[] = {S(0x2027, 0, 2)};
inline constexpr SKora2Object kPositionIsRead[] = {R(0x6064, 0, 4)};
inline constexpr SKora2Object kVelocityIsRead[] = {R(0x606C, 0, 4)};
inline constexpr SKora2Object kVelocityIsAveragedRead[] = {R(0x2028, 0, 4)};
inline constexpr SKora2Object kOperationModeDisplayRead[] = {R(0x6061, 0, 1)};
// This and the next list read the same object; a negative demand such as 0xFF9C comes back as
// 65436 here and as -100 there.
inline constexpr SKora2Object kCurrentMustRead[] = {R(0x2030, 0, 2)};
inline constexpr SKora2Object kCurrentMustExRead[] = {S(0x2030, 0, 2)};
inline constexpr SKora2Object kVelocityMustRead[] = {R(0x206B, 0, 4)};
inline constexpr SKora2Object kPositionMustRead[] = {R(0x2062, 0, 4)};
inline constexpr SKora2Object kHomingStateRead[] = {Kora2BitRead(kStatusword, 0, 2, 12)};
inline constexpr SKora2Object kPositionProfileReads[] = {R(0x6081, 0, 4), R(0x6083, 0, 4), R(0x6084, 0, 4)};
inline constexpr SKora2Object kPositionProfileWrites[] = {W(0x6081, 0, 4), W(0x6083, 0, 4), W(0x6084, 0, 4)};
inline constexpr SKora2Object kTargetPositionRead[] = {R(0x607A, 0, 4)};
// Windows: 0xFFFFFFFF switches one off.
inline constexpr SKora2Object kHalt[] = {C(kControlword, 0, 2, 0x010F)};
// Input 0 is the four-byte window and input 1 the two-byte time.
inline constexpr SKora2Object kPositionWindowWrites[] = {W(0x6067, 0, 4), W(0x6068, 0, 2)};
// Both values are constants, so the command needs no input; the window is switched off first, then
// its time is cleared.
inline constexpr SKora2Object kNoPositionWindow[] = {C(0x6067, 0, 4, 0xFFFFFFFF), C(0x6068, 0, 2, 0)};
inline constexpr SKora2Object kTargetVelocityRead[] = {R(0x60FF, 0, 4)};
// These are the position profile's ramps without 0x6081; both profiles share the two objects, so
// setting one changes the other.
inline constexpr SKora2Object kVelocityProfileReads[] = {R(0x6083, 0, 4), R(0x6084, 0, 4)};
inline constexpr SKora2Object kVelocityProfileWrites[] = {W(0x6083, 0, 4), W(0x6084, 0, 4)};
}
