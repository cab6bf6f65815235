// CTorvMotorSensorParameterException: the motor and sensor rule of the Torv drives. Its first
// phase gives the axis words the fixed values 0xF0000000, 0x00050011 and 0x00000050.
#pragma once

#include "exportimport/engine/exceptions/MotorSensorParameterException.h"

class CTorvMotorSensorParameterException : public CMotorSensorParameterException
{
public:
    CTorvMotorSensorParameterException();

protected:
    // The first two words are written only when the file's value differs from the fixed one.
    int WritePlaceholders(SRun& run, const AxisWords& words) override;
};
