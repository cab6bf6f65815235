// CKora4KindParameterDevice: what the devices of the Kora4 kind (the Kora4 and the Quel drives) share: the download
// rules in front of each family's own last rule, the identity object as version object, and the fieldbus and
// controller-type texts. It adds no class tag of its own: each of its devices is tagged by its family alone.
#pragma once

#include "exportimport/engine/devices/CANopenParameterDevice.h"

#include <memory>

class CKora4KindParameterDevice : public CCANopenParameterDevice
{
public:
    int GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version) override;
    // The fieldbus of 0x2010: "None", "CAN" or "EtherCAT"; another code leaves the text.
    int GetFieldbus(CStdStr& text) override;
    // The controller type of 0x2011: "Servo" or "Positioning"; another code empties the text.
    int GetControllerType(CStdStr& text) override;

protected:
    // Builds the rules of the kind, in the order they run, with the family's own rule last.
    int CreateParameterExceptionsEndingWith(std::unique_ptr<CParameterException> last);
};
