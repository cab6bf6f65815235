// CSorivMotorSensorParameterException: the motor and sensor rule of the Soriv drives, over the
// parameters of a parameter dictionary. Its first phase clears the first axis word when it is
// set, sets the second to 1 and clears the third.
#pragma once

#include "exportimport/engine/exceptions/MotorSensorParameterException.h"

class CSorivMotorSensorParameterException : public CMotorSensorParameterException
{
public:
    CSorivMotorSensorParameterException();

protected:
    int WritePlaceholders(SRun& run, const AxisWords& words) override;
};
