// The objects of the CANopen communication profile and of the CiA 402 drive profile that every
// family's drives have, by index, and the controlword commands and statusword bits that the
// families' state machines use. Objects of one family only are in that family's folder.
#pragma once

#include <cstdint>

namespace CanOpenObject
{
constexpr uint16_t kErrorField = 0x1003;
constexpr uint16_t kIdentity = 0x1018;
constexpr uint16_t kDiagnosisHistory = 0x10F3;
}

namespace CiA402Object
{
constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
constexpr uint16_t kModesOfOperation = 0x6060;
constexpr uint16_t kTargetTorque = 0x6071;
constexpr uint16_t kTargetPosition = 0x607A;
constexpr uint16_t kHomingMethod = 0x6098;
constexpr uint16_t kVelocityUnit = 0x60A9;
constexpr uint16_t kTouchProbeFunction = 0x60B8;
constexpr uint16_t kDigitalInputs = 0x60FD;
constexpr uint16_t kDigitalOutputs = 0x60FE;
constexpr uint16_t kTargetVelocity = 0x60FF;
constexpr uint16_t kMotorType = 0x6402;
}

// Controlword commands of the device control state machine.
namespace CiA402Controlword
{
constexpr uint16_t kDisableVoltage = 0x0000;
constexpr uint16_t kQuickStop = 0x0002;
constexpr uint16_t kShutdown = 0x0006;
constexpr uint16_t kEnableOperation = 0x000F;
constexpr uint16_t kFaultReset = 0x0080;
}

namespace CiA402Statusword
{
constexpr uint16_t kFault = 0x0008;
}
