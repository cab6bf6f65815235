// CJobSteps: the way a job's body runs a sequence of steps: in order while the run flag is set,
// ending at the first step that fails. A dropped run flag skips the rest without failing them;
// the job's final state tells the stop.
#pragma once

#include <atomic>
#include <functional>
#include <span>

class CJobSteps
{
public:
    using Step = std::function<int()>;

    // False when a step answered 0; the steps after it did not run.
    static bool Run(std::span<const Step> steps, const std::atomic<int>& runFlag);
};
