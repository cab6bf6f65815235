/*
 * Gives the Kora4 kind its common rule list and turns two code objects of the drive into texts. A
 * derived device passes the one rule that differs to CreateParameterExceptionsEndingWith. Both
 * text getters read their code through ReadCode and use it as an index into a fixed table, so the
 * range check has to come before the lookup.
 */
#include "exportimport/engine/devices/Kora4KindParameterDevice.h"

#include "exportimport/engine/ConfigurationDateTimeException.h"
#include "exportimport/engine/devices/SwitchedOnRule.h"
#include "exportimport/engine/devices/VersionObjects.h"
#include "exportimport/engine/exceptions/Kora4CommunicationParameterException.h"
#include "exportimport/engine/exceptions/Kora4InputOutputParameterException.h"
#include "exportimport/engine/exceptions/Kora4MotorSensorParameterException.h"
#include "exportimport/engine/exceptions/PdoParameterException.h"

int CKora4KindParameterDevice::CreateParameterExceptionsEndingWith(std::unique_ptr<CParameterException> last)
{
    DeleteParameterExceptions();
    AddParameterException(std::make_unique<CPdoParameterException>());
    AddParameterException(MakeSwitchedOnRule<CKora4CommunicationParameterException>());
    AddParameterException(std::make_unique<CKora4InputOutputParameterException>());
    AddParameterException(std::make_unique<CConfigurationDateTimeException>(0x1020));
    AddParameterException(std::make_unique<CKora4MotorSensorParameterException>());
    // The caller gives up its rule here: the list owns it from now on, behind the shared ones.
    AddParameterException(std::move(last));
    return 1;
}

int CKora4KindParameterDevice::GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version)
{
    return VersionObjects::FromIdentityObject(entry, &version);
}

namespace
{
// The code byte of the object; false for a failed read or an error code.
bool ReadCode(CCANopenParameterDevice& device, uint16_t index, uint8_t& code)
{
    uint32_t error = 0;
    return device.ReadObjectData(index, 0, &code, 1, &error) && error == 0;
}
} // namespace

int CKora4KindParameterDevice::GetFieldbus(CStdStr& text)
{
    static const char* const kFieldbuses[] = {"None", "CAN", "EtherCAT"};
    uint8_t code = 0;
    // Code 2 gives "EtherCAT" and 3 is the first code refused. A failed read ends here too, with
    // the text untouched.
    if (!ReadCode(*this, 0x2010, code) || code >= 3)
    {
        return 0;
    }
    text = kFieldbuses[code];
    return 1;
}

int CKora4KindParameterDevice::GetControllerType(CStdStr& text)
{
    static const char* const kControllerTypes[] = {"Servo", "Positioning"};
    uint8_t code = 0;
    // Kept apart from the range check because the outcomes differ: a failed read leaves the
    // caller's text, while a code of 2 or more empties it.
    if (!ReadCode(*this, 0x2011, code))
    {
        return 0;
    }
    if (code >= 2)
    {
        text.clear();
        return 0;
    }
    text = kControllerTypes[code];
    return 1;
}
