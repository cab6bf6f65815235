#include "api/ui/DialogLoop.h"

#include "api/ui/DialogViewModel.h"

namespace
{
// How long the loop waits for a message before it asks the step again.
constexpr uint32_t kIdleWaitMilliseconds = 20;
}

int RunDialogLoop(CDialogViewModel& dialog, const std::function<bool()>& step)
{
    CDvxMessageQueue& queue = dialog.GetMessageQueue();
    const CDvxMessageQueue::CThreadBinding binding(queue);
    dialog.OnInitDialog();
    while (!dialog.HasEnded())
    {
        const bool busy = step();
        if (dialog.HasEnded())
        {
            break;
        }
        // One message at a time, so that the step sees the dialog after each.
        SDvxMessage message;
        if (busy ? queue.TryTake(&message) : queue.Take(&message, kIdleWaitMilliseconds))
        {
            dialog.OnMessage(message);
        }
    }
    dialog.OnDestroy();
    return dialog.GetResult();
}
