#include "exportimport/engine/exceptions/BrelMotorSensorParameterException.h"

CBrelMotorSensorParameterException::CBrelMotorSensorParameterException()
    : CMotorSensorParameterException(false, {k3020Sub1}, {k6080, k607F, k60C5, k6083, k6084, k6085})
{
}

int CBrelMotorSensorParameterException::WritePlaceholders(SRun& run, const AxisWords& words)
{
    int result = 1;
    for (int word = 0; word < 3; ++word)
    {
        if (!words[word].claimed)
        {
            continue;
        }
        if (word != 1)
        {
            if (!words[word].readable || (words[word].value != 0 && !WriteAxisWord(run, word, 0, false)))
            {
                result = 0;
            }
            continue;
        }
        uint32_t defaultValue = 0;
        if (!words[word].readable || !ReadDefaultWord(word, &defaultValue))
        {
            result = 0;
        }
        else if (defaultValue != words[word].value)
        {
            WriteAxisWord(run, word, defaultValue, false, false);
        }
    }
    return result;
}
