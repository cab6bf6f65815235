// The modal loop that the headless and the scripted host share.
#pragma once

#include <functional>

class CDialogViewModel;

// Runs the dialog modally on the calling thread: binds its message queue to the thread, calls
// OnInitDialog, then until the dialog has ended runs the host's step and handles the posted
// messages, one after each step, and at the end calls OnDestroy (with the queue still bound, so
// that a worker stopped there has its last messages handled by the wait of CDvxThread::Stop).
// The step answers true when it did something and may have more to do at once; on false the
// loop waits a bounded time for a message before it asks the step again. Answers the result.
int RunDialogLoop(CDialogViewModel& dialog, const std::function<bool()>& step);
