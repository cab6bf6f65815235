// The built-in skeleton of a new XDC file: a device profile and a slave communication profile with
// every element the writers fill, empty; its vendor id is the maker's CANopen vendor id.
#pragma once

#include "core/text/StdStr.h"

CStdStr GetXdcSkeletonText();
