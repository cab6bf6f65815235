// CCANopenDownload: the download of a file's object dictionary into a CANopen device that the DCF
// and Qpf imports share: the conversion to the device's firmware version, the safe-state check
// of the families that have one, the write, then the store and restart (only the restart when
// the job was stopped).
#pragma once

#include "exportimport/engine/VersionRecord.h"

class CParameterDevice;
class CObjectDictionary;
class CParameterProcessBase;

class CCANopenDownload
{
public:
    static constexpr bool kWithSafeStateCheck = true;
    static constexpr bool kWithoutSafeStateCheck = false;

    // Each step while the job runs. A failed conversion, or a safe-state check that fails and
    // that the user does not overrule, ends the download with nothing written and no restart;
    // a failed write still stores and restarts. A file that names no versions (null) is written
    // as it is, without conversion. True when every step succeeded.
    static bool Download(CParameterProcessBase& job, CParameterDevice& device, CObjectDictionary& dictionary,
                         const SVersionRecord* fileVersion, bool safeStateCheck);
};
