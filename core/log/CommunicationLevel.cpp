#include "core/log/CommunicationLevel.h"

namespace
{
// The levels, never destroyed: workers may still log while the program's statics go.
union ULevels
{
    ULevels()
        : levels{CCommunicationMessageLevel(0), CCommunicationMessageLevel(1), CCommunicationMessageLevel(2),
                 CCommunicationMessageLevel(3), CCommunicationMessageLevel(4)}
    {
    }
    ~ULevels() {}

    CCommunicationMessageLevel levels[5];
};

// The highest priority a program may give: made before the statics of every other file.
ULevels g_levels __attribute__((init_priority(101)));
}

const CCommunicationMessageLevel (&g_communicationLevels)[5] = g_levels.levels;
