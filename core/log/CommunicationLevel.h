// The communication levels of the four layer types, made once for the life of the program, so that
// the log checks on every step of a command build no level object.
#pragma once

#include "core/log/LogMessageLevel.h"

// The level of layer type 0 to 3; any other type gets the level of type 4 (named " ? ").
const CCommunicationMessageLevel& GetCommunicationLevel(int layerType);
