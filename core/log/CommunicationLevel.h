// The communication levels of the four layer types, made once for the life of the program, so that
// the log checks on every step of a command build no level object.
#pragma once

#include "core/log/LogMessageLevel.h"

// The levels of the layer types 0 to 4, made before any other static of the program and never
// destroyed, so that statics and workers may log while the program starts and ends.
extern const CCommunicationMessageLevel (&g_communicationLevels)[5];

// The level of layer type 0 to 3; any other type gets the level of type 4 (named " ? ").
inline const CCommunicationMessageLevel& GetCommunicationLevel(int layerType)
{
    return g_communicationLevels[layerType >= 0 && layerType < 4 ? layerType : 4];
}
