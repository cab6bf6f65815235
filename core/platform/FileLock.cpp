#include "core/platform/FileLock.h"

#include "core/platform/DvxClock.h"
#include "core/platform/DvxTimeLeft.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Longest single wait before the lock is tried again. The kernel reports a holder's close before
// it drops that holder's lock, so a waiter woken by the close can find the lock still taken and
// then hears nothing more; it tries again at the latest after this long. It is also the retry
// period where no watch can be set.
constexpr uint32_t kRecheckMilliseconds = 100;

// What a holder does to the file when it lets go: touching it, closing it, removing it.
constexpr uint32_t kReleaseEvents = IN_ATTRIB | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_DELETE_SELF;

// A watch on the very file that the descriptor has open, also when that file was removed from
// its folder; -1 when none can be set.
int WatchOpenFile(int descriptor)
{
    const int notifier = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notifier < 0)
    {
        return -1;
    }
    const std::string openFile = "/proc/self/fd/" + std::to_string(descriptor);
    if (inotify_add_watch(notifier, openFile.c_str(), kReleaseEvents) < 0)
    {
        close(notifier);
        return -1;
    }
    return notifier;
}

// A waiter marks the file with a shared record lock on its first byte while it waits, so that a
// releasing holder touches the file only when someone listens. Record locks and flocks of a file
// do not interact.
bool SetWaiterMark(int descriptor, bool set)
{
    struct flock mark = {};
    mark.l_type = set ? F_RDLCK : F_UNLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = 0;
    mark.l_len = 1;
    return fcntl(descriptor, F_OFD_SETLK, &mark) == 0;
}

bool HasWaiters(int descriptor)
{
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 1;
    // Where the question cannot be asked, the holder assumes a waiter.
    return fcntl(descriptor, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

void DiscardEvents(int notifier)
{
    alignas(inotify_event) char events[4096];
    while (read(notifier, events, sizeof(events)) > 0)
    {
    }
}
}

CFileLock::EResult CFileLock::Acquire(int descriptor, uint32_t startTick, uint32_t timeout)
{
    int notifier = -1;
    bool watching = false;
    EResult result = EResult::Failed;
    for (;;)
    {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            result = EResult::Acquired;
            break;
        }
        if (errno == EINTR)
        {
            continue;
        }
        if (errno != EWOULDBLOCK)
        {
            break;
        }
        const uint32_t remaining = DvxTimeLeft(startTick, timeout);
        if (remaining == 0)
        {
            result = EResult::TimedOut;
            break;
        }
        if (!watching)
        {
            // The watch and the mark are set before the next try, so a release after that try is
            // never missed.
            watching = true;
            notifier = WatchOpenFile(descriptor);
            if (notifier >= 0 && !SetWaiterMark(descriptor, true))
            {
                close(notifier);
                notifier = -1;
            }
            if (notifier >= 0)
            {
                continue;
            }
        }
        const uint32_t wait = std::min(remaining, kRecheckMilliseconds);
        if (notifier < 0)
        {
            CDvxClock::Sleep(wait);
        }
        else if (CDvxClock::WaitReadable(notifier, wait))
        {
            DiscardEvents(notifier);
        }
    }
    if (notifier >= 0)
    {
        SetWaiterMark(descriptor, false);
        close(notifier);
    }
    return result;
}

void CFileLock::Release(int descriptor)
{
    flock(descriptor, LOCK_UN);
    if (HasWaiters(descriptor))
    {
        futimens(descriptor, nullptr);
    }
}
