// CBrelMotorSensorParameterException: the motor and sensor rule of the Brel and Prax2 drives. Its
// first phase clears the first and third axis words and gives the second its default value; a
// word or default that cannot be read fails the rule.
#pragma once

#include "exportimport/engine/exceptions/MotorSensorParameterException.h"

class CBrelMotorSensorParameterException : public CMotorSensorParameterException
{
public:
    CBrelMotorSensorParameterException();

protected:
    // The write of the default is not checked: a drive that refuses it keeps its word.
    int WritePlaceholders(SRun& run, const AxisWords& words) override;
};
