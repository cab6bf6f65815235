#include "core/log/CommunicationLevel.h"

const CCommunicationMessageLevel& GetCommunicationLevel(int layerType)
{
    // Never destroyed: workers may still log while the program's statics go.
    static const auto* const levels =
        new CCommunicationMessageLevel[5]{CCommunicationMessageLevel(0), CCommunicationMessageLevel(1),
                                          CCommunicationMessageLevel(2), CCommunicationMessageLevel(3),
                                          CCommunicationMessageLevel(4)};
    return levels[layerType >= 0 && layerType < 4 ? layerType : 4];
}
