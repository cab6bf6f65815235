/*
 * Takes an object dictionary to a device by conversion, safe-state check, write and restart. Each
 * step reads the job's run flag afresh, so a stop takes effect at the next step.
 */
#include "exportimport/engine/jobs/CANopenDownload.h"

#include "core/od/ObjectDictionary.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "exportimport/engine/exceptions/ParameterSafeStateHandler.h"
#include "exportimport/engine/ParameterDevice.h"

bool CCANopenDownload::Download(CParameterProcessBase& job, CParameterDevice& device,
                                CObjectDictionary& dictionary, const SVersionRecord* fileVersion, bool safeStateCheck)
{
    const std::atomic<int>& runFlag = *job.GetRunFlag();
    if (runFlag != 0 && fileVersion != nullptr && device.ConvertParameters(&dictionary, *fileVersion) == 0)
    {
        return false;
    }
    CParameterSafeStateHandler* handler = safeStateCheck ? device.GetSafeStateHandler() : nullptr;
    if (runFlag != 0 && handler != nullptr)
    {
        int proceed = 0;
        // Either a passed check or a set proceed lets the download go on; only both at 0 end it.
        if (handler->CheckBeforeDownload(&dictionary, proceed) == 0 && proceed == 0)
        {
            return false;
        }
    }
    bool success = true;
    if (runFlag != 0 && device.WriteObjectDictionary(&job, &dictionary, runFlag) == 0)
    {
        success = false;
    }
    // A stopped job skips the storing but still resets the device, and the stop alone does not
    // make the result false.
    const int restarted = runFlag != 0 ? device.StoreAndReset() : device.Reset();
    return restarted != 0 && success;
}
