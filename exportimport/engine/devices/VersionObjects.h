// The version objects of the CANopen families' parameter files: the words of a version record
// that one dictionary entry carries, from a family's version object (sub-indices 1 to 4 of
// 2 bytes each) or from the identity object 0x1018 (revision number and product code).
#pragma once

#include "exportimport/engine/VersionRecord.h"

#include <cstdint>

class CObjectEntry;

namespace VersionObjects
{
// Sub-index n (1 to 4) of the version object with a 2-byte value sets word n - 1; 1 when the
// entry was one of them.
int FromVersionObject(const CObjectEntry* entry, uint16_t versionIndex, SVersionRecord* version);
// 0x1018 sub 3 (4 bytes) sets the software version (high half) and the application version
// (low half), sub 2 (4 bytes) the hardware version and the application number.
int FromIdentityObject(const CObjectEntry* entry, SVersionRecord* version);
} // namespace VersionObjects
