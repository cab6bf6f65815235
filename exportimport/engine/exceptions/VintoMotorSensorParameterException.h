// CVintoMotorSensorParameterException: the motor and sensor rule of the Vinto drives. Its first
// phase writes the file's axis words as they are, each with a progress step, so that the words
// are written twice and the progress runs past the rule's final position before it ends there.
#pragma once

#include "exportimport/engine/exceptions/MotorSensorParameterException.h"

class CVintoMotorSensorParameterException : public CMotorSensorParameterException
{
public:
    CVintoMotorSensorParameterException();

protected:
    int WritePlaceholders(SRun& run, const AxisWords& words) override;
};
