/*
 * Walks the steps and tests the run flag before each, so an empty list gives true.
 */
#include "exportimport/engine/jobs/JobSteps.h"

bool CJobSteps::Run(std::span<const Step> steps, const std::atomic<int>& runFlag)
{
    for (const Step& step : steps)
    {
        if (runFlag == 0)
        {
            break;
        }
        if (step() == 0)
        {
            return false;
        }
    }
    return true;
}
