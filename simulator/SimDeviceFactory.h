// The device families the simulator knows, by the name that a configuration file's "Family" line
// gives: each family is the code of its behaviours over the objects of the file.
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimDevice.h"
#include "simulator/SimSerialV2Commands.h"

#include <memory>

// The family's device over the dictionary, or null and the reason when the family is unknown or
// the dictionary lacks what the family's code needs.
std::unique_ptr<CSimDevice> CreateSimDevice(const CStdStr& family, CSimObjectDictionary dictionary, CStdStr& error);

// The device side of the family's command set over ZeltoSerialV2, for a device the family made.
std::unique_ptr<CSimSerialV2Commands> CreateSimSerialV2Commands(const CStdStr& family, CSimDevice& device);
