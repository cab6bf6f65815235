/*
 * Sets up the shared motor and sensor rule with the Soriv object lists and supplies its
 * placeholder phase.
 */
#include "exportimport/engine/exceptions/SorivMotorSensorParameterException.h"

CSorivMotorSensorParameterException::CSorivMotorSensorParameterException()
    : CMotorSensorParameterException(true, {k3020Sub1},
                                     {k6080, k607F, k6081, k6099Sub1, k6099Sub2, k60C5, k6083, k6084, k6085})
{
}

// Words of 5, 1 and 7 lead to two writes: 0 to the first and 0 to the third. The third is written
// even when it is 0 already, and a failure does not stop the words after it.
int CSorivMotorSensorParameterException::WritePlaceholders(SRun& run, const AxisWords& words)
{
    int result = 1;
    if (words[0].readable && words[0].value != 0 && !WriteAxisWord(run, 0, 0, false))
    {
        result = 0;
    }
    if (words[1].readable && words[1].value != 1 && !WriteAxisWord(run, 1, 1, false))
    {
        result = 0;
    }
    if (words[2].readable && !WriteAxisWord(run, 2, 0, false))
    {
        result = 0;
    }
    return result;
}
