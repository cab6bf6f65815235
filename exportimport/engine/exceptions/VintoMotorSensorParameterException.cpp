/*
 * Sets up the shared motor and sensor rule with the Vinto object list and supplies a first phase
 * that uses the file's own axis words.
 */
#include "exportimport/engine/exceptions/VintoMotorSensorParameterException.h"

CVintoMotorSensorParameterException::CVintoMotorSensorParameterException()
    : CMotorSensorParameterException(false, {},
                                     {k6080, k607F, k6081, k6099Sub1, k6099Sub2, k60B1, k60C5, k6083, k6084, k6085,
                                      k609A})
{
}

int CVintoMotorSensorParameterException::WritePlaceholders(SRun& run, const AxisWords& words)
{
    int result = 1;
    for (int word = 0; word < 3; ++word)
    {
        if (words[word].readable)
        {
            // The sum picks the axis word's enumerator, so the three must stay consecutive in
            // EObject, starting at kAxisWord1.
            if (!WriteClaimed(run, static_cast<EObject>(kAxisWord1 + word), true))
            {
                result = 0;
            }
        }
        else if (words[word].claimed)
        {
            // Refused in the third phase; its step is taken all the same.
            UpdateProgress(run.job, ++run.step);
        }
    }
    // A word that is neither readable nor claimed changes neither the result nor the step.
    return result;
}
