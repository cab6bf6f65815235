// CEddFile: the DeviceIdentity section and the DeviceManager section with its CAN and EtherCAT
// information, data recorder list, user levels and CTO configurations. Passwords of user levels
// and CTO configurations are kept as read; no log line carries them.
#include "parameters/description/EddFile.h"

#include "core/xml/XmlNumberText.h"
#include "parameters/description/CtoConfigurationList.h"
#include "parameters/description/DataRecorder.h"
#include "parameters/description/DataRecorderList.h"
#include "parameters/description/DeviceDiagnosis.h"
#include "parameters/description/DeviceErrors.h"
#include "parameters/description/DeviceIdentity.h"
#include "parameters/description/DeviceManager.h"
#include "parameters/description/EdsDevice.h"
#include "parameters/description/EsiDevice.h"
#include "parameters/description/InputsOutputs.h"
#include "parameters/description/ParameterCommError.h"
#include "parameters/description/RecorderTemplates.h"
#include "parameters/model/Labels.h"
#include "parameters/model/UserLevels.h"

#include <string>

namespace
{
// The version words by versionType (compared exactly).
uint32_t* VersionWord(CDeviceIdentity& identity, const CStdStr& type)
{
    // Pairs each type word with a pointer to the member it fills, so a further version word needs
    // one row here and no new branch.
    const std::pair<const char*, uint32_t CDeviceIdentity::*> words[] = {
        {"SW", &CDeviceIdentity::softwareVersion},
        {"HW", &CDeviceIdentity::hardwareVersion},
        {"APPNB", &CDeviceIdentity::applicationNumber},
        {"APPVER", &CDeviceIdentity::applicationVersion},
    };
    for (const auto& [name, word] : words)
    {
        if (type == name)
        {
            return &(identity.*word);
        }
    }
    // Null tells the caller that the type is missing or unknown; ReadDeviceIdentity then drops
    // that version element.
    return nullptr;
}
} // namespace

// Resets the identity and overwrites only what the section supplies. Once the DeviceIdentity
// element is found the answer is true, even if every field in it is missing.
bool CEddFile::ReadDeviceIdentity(CDeviceIdentity* identity)
{
    if (identity == nullptr)
    {
        return false;
    }
    SetDetail("Reading device identity");
    identity->Reset();
    if (!m_handle.GoToChildElement("DeviceIdentity", 0))
    {
        LogLine("DeviceIdentity", "missing");
        return false;
    }
    // The text goes through a local value, so a missing element leaves the target as Reset made
    // it.
    const auto text = [this](const char* name, CStdStr& target) {
        CStdStr value;
        if (m_handle.GetChildElementText(name, 0, &value))
        {
            target = value;
        }
    };
    const auto labels = [this](const char* name, CLabels& target) {
        if (m_handle.GoToChildElement(name, 0))
        {
            CLabels read;
            // Labels are copied only when all of them could be read; a partial set does not reach
            // the identity. The cursor leaves the element either way.
            if (ReadLabels(read))
            {
                target.CopyFrom(read);
            }
            m_handle.GoToParentElement();
        }
    };
    text("vendorName", identity->vendorName);
    Step();
    labels("deviceFamily", identity->deviceFamily);
    Step();
    text("productFamily", identity->productFamily);
    Step();
    text("productName", identity->productName);
    text("productPicture", identity->productPicture);
    Step();
    labels("productText", identity->productText);
    Step();
    int64_t number = 0;
    // An order number that is missing or unreadable leaves the reset value and does not fail the
    // section.
    if (ReadNumber(false, "orderNumber", 32, &number))
    {
        identity->orderNumber = static_cast<uint32_t>(number);
    }
    Step();
    // The first four version elements; a fifth is not read.
    for (int i = 0; i < 4; ++i)
    {
        if (m_handle.GoToChildElement("version", i))
        {
            CStdStr versionText;
            CStdStr type;
            uint16_t value = 0;
            m_handle.GetElementText(&versionText);
            ReadVersionText(versionText, &value);
            m_handle.GetAttributeText("versionType", &type);
            // The type picks the field, not the position of the element, so if two elements have
            // the same type the later one wins.
            if (uint32_t* word = VersionWord(*identity, type))
            {
                *word = value;
            }
            m_handle.GoToParentElement();
        }
        // Step is called for a missing version too, which keeps the number of calls at ten for
        // every DeviceIdentity found.
        Step();
    }
    m_handle.GoToParentElement();
    return true;
}

// Reads the parts one after another with the cursor on DeviceManager. Only the user levels and the
// CTO configurations decide the answer; even when they fail, what was read of them is copied in,
// so false does not mean an empty manager.
bool CEddFile::ReadDeviceManager(CDeviceManager* manager)
{
    if (manager == nullptr)
    {
        return false;
    }
    SetDetail("Reading device manager");
    manager->Clear();
    if (!m_handle.GoToChildElement("DeviceManager", 0))
    {
        LogLine("DeviceManager", "missing");
        return false;
    }
    // Each part is read into its own object and copied in; the answers of these readers shorten
    // their lists only.
    CEdsDevice canInformation;
    ReadCanOpenInformation(canInformation);
    manager->GetCanInformation() = canInformation;

    CEsiDevice etherCatInformation;
    ReadEthercatSlaveInformation(etherCatInformation);
    manager->GetEtherCatInformation().CopyFrom(etherCatInformation);

    CDeviceDiagnosis diagnosis;
    ReadDeviceDiagnosis(diagnosis);
    manager->GetDiagnosis().CopyFrom(diagnosis);

    CDeviceErrors errors;
    // Both error readers expect the cursor on deviceErrors. Without that element the empty object
    // is copied in.
    if (m_handle.GoToChildElement("deviceErrors", 0))
    {
        ReadDeviceErrorBitfields(errors);
        ReadDeviceErrorHistory(errors);
        m_handle.GoToParentElement();
    }
    manager->GetDeviceErrors().CopyFrom(errors);

    CCommErrors commErrors;
    ReadCommunicationErrors(commErrors);
    manager->GetCommErrors().CopyFrom(commErrors);

    // The I/O groups and the data recorders stand in their list element or straight under
    // DeviceManager.
    const auto inListOrHere = [this](const char* listName, const std::function<void()>& read) {
        // The cursor moves only if the list element exists, and the flag remembers whether there
        // is a level to leave afterwards.
        const bool inList = m_handle.GoToChildElement(listName, 0);
        read();
        if (inList)
        {
            m_handle.GoToParentElement();
        }
    };
    CInputsOutputsList inputsOutputs;
    inListOrHere("inputsOutputsList", [&] { ReadInputsOutputs(inputsOutputs); });
    manager->GetInputsOutputs().CopyFrom(inputsOutputs);

    CDataRecorderList recorders;
    inListOrHere("dataRecorderList", [&] { ReadDataRecorderList(recorders); });
    manager->GetDataRecorders().CopyFrom(recorders);

    CUserLevels levels;
    // A missing user level list makes this false, but the CTO configurations are still read.
    bool good = ReadUserLevels(levels);
    manager->GetUserLevels().CopyFrom(levels);

    CCtoConfigurationList ctoConfigurations;
    if (ctoConfigurations.Read(m_handle) == 0)
    {
        // The configuration's password is not named: only the list is.
        LogLine("ctoConfigurationList", "a ctoConfiguration cannot be read");
        good = false;
    }
    manager->GetCtoConfigurations().CopyFrom(ctoConfigurations);
    m_handle.GoToParentElement();
    return good;
}

// Descends three nested elements, reads the values in the innermost and climbs back by the number
// of levels entered. The answer is false unless all three exist and each baud rate and flag is
// readable.
bool CEddFile::ReadCanOpenInformation(CEdsDevice& information)
{
    information.Reset();
    int entered = 0;
    for (const char* name : {"canOpenInformation", "edsDevice", "edsDeviceInfo"})
    {
        if (!m_handle.GoToChildElement(name, 0))
        {
            // A missing canOpenInformation is not logged, as a device need not have it; a gap
            // further down is, because the section was begun.
            if (entered > 0)
            {
                LogLine(name, "missing");
            }
            break;
        }
        ++entered;
    }
    bool good = entered == 3;
    if (good)
    {
        int64_t vendorId = 0;
        // A vendor ID that is missing, unreadable or 0 leaves the reset value and does not affect
        // the answer.
        if (ReadNumber(false, "vendorId", 32, &vendorId) && vendorId != 0)
        {
            information.vendorId = static_cast<uint32_t>(vendorId);
        }
        for (const char* rate : {"baudRate_10", "baudRate_20", "baudRate_50", "baudRate_125", "baudRate_250",
                                 "baudRate_500", "baudRate_800", "baudRate_1000"})
        {
            // After the first unreadable rate the && skips the remaining ones, and the flags below
            // are then not read either.
            good = good && ReadBaudRate(rate, information);
        }
        const std::pair<const char*, uint32_t CEdsDevice::*> flags[] = {
            {"simpleBootUpMaster", &CEdsDevice::simpleBootUpMaster},
            {"simpleBootUpSlave", &CEdsDevice::simpleBootUpSlave},
            {"granularity", &CEdsDevice::granularity},
            {"dynamicChannelsSupported", &CEdsDevice::dynamicChannelsSupported},
            {"groupMessaging", &CEdsDevice::groupMessaging},
            {"lssSupported", &CEdsDevice::lssSupported},
        };
        for (const auto& [name, field] : flags)
        {
            if (!good)
            {
                break;
            }
            int64_t number = 0;
            bool flag = false;
            // Granularity is the one number in the table, recognised by its member pointer; the
            // other fields are read as true or false and stored as 1 or 0.
            const bool isNumber = field == &CEdsDevice::granularity;
            good = isNumber ? ReadNumber(false, name, 8, &number) : m_handle.GetChildElementBool(name, &flag);
            if (good)
            {
                // The mask keeps the low 8 bits, so the stored value lies between 0 and 255.
                information.*field = isNumber ? static_cast<uint32_t>(number & 0xFF) : (flag ? 1U : 0U);
            }
            else if (!isNumber)
            {
                LogLine(name, "missing, or neither \"true\" nor \"false\"");
            }
        }
    }
    // Climbs exactly as far as the descent came: if edsDevice was missing, only canOpenInformation
    // is left.
    for (; entered > 0; --entered)
    {
        m_handle.GoToParentElement();
    }
    return good;
}

// Both answers change the list: true adds the rate and false removes it, so the result does not
// depend on what the list held before.
bool CEddFile::ReadBaudRate(const CStdStr& name, CEdsDevice& information)
{
    bool supported = false;
    if (!m_handle.GetChildElementBool(name, &supported))
    {
        LogLine(name, "missing, or neither \"true\" nor \"false\"");
        return false;
    }
    // The prefix "baudRate_" has nine characters, so "baudRate_125" gives 125. std::stoi throws
    // when no digits follow, so the name must have this form, as those in ReadCanOpenInformation
    // do.
    const int32_t rate = std::stoi(name.substr(9));
    if (supported)
    {
        information.AddBaudRate(rate);
    }
    else
    {
        information.RemoveBaudRate(rate);
    }
    return true;
}

// The section is optional, so a missing ethercatSlaveInformation or esiDevice answers true. A
// failure in one part does not stop the next. There is no reset here: the object is expected to be
// fresh, as ReadDeviceManager passes it.
bool CEddFile::ReadEthercatSlaveInformation(CEsiDevice& information)
{
    if (!m_handle.GoToChildElement("ethercatSlaveInformation", 0))
    {
        return true;
    }
    if (!m_handle.GoToChildElement("esiDevice", 0))
    {
        m_handle.GoToParentElement();
        return true;
    }
    bool good = true;
    if (m_handle.GoToChildElement("Type", 0))
    {
        int64_t productCode = 0;
        int64_t revision = 0;
        good = ReadNumber(true, "ProductCode", 32, &productCode);
        if (good)
        {
            // The product code is stored before the revision is read, so it is kept even when the
            // revision turns out to be unreadable.
            information.SetProductCode(static_cast<uint32_t>(productCode));
            good = ReadNumber(true, "RevisionNo", 32, &revision);
        }
        if (good)
        {
            information.SetRevisionNumber(static_cast<uint32_t>(revision));
        }
        else
        {
            LogLine("Type", "ProductCode or RevisionNo missing or malformed");
        }
        m_handle.GoToParentElement();
    }
    if (m_handle.GoToChildElement("Fmmu", 0))
    {
        // The cursor enters the first element and then moves sideways, so one step to the parent
        // is enough after the loop, however many siblings there were.
        do
        {
            CStdStr text;
            m_handle.GetElementText(&text);
            information.SetFmmu(text);
        } while (m_handle.GoToNextSiblingElement("Fmmu"));
        m_handle.GoToParentElement();
    }
    if (m_handle.GoToChildElement("Sm", 0))
    {
        do
        {
            CStdStr text;
            m_handle.GetElementText(&text);
            // Each attribute is 0 when missing; one that is no number of its width leaves the
            // sync manager as it was.
            const std::pair<const char*, int> attributes[] = {
                {"DefaultSize", 16}, {"StartAddress", 16}, {"ControlByte", 8}, {"Enable", 8}};
            // The values follow the order of the table above, which must match the argument order
            // of SetSyncManager.
            int64_t values[4] = {};
            bool readable = true;
            for (size_t k = 0; k < 4; ++k)
            {
                CStdStr present;
                if (m_handle.GetAttributeText(attributes[k].first, &present))
                {
                    // ReadNumber stands left of the && so that the remaining attributes are read
                    // even after a bad one.
                    readable = ReadNumber(true, attributes[k].first, attributes[k].second, &values[k]) && readable;
                }
            }
            if (readable)
            {
                information.SetSyncManager(text, static_cast<uint16_t>(values[0]), static_cast<uint16_t>(values[1]),
                                           static_cast<uint8_t>(values[2]), static_cast<uint8_t>(values[3]));
            }
            good = readable && good;
        } while (m_handle.GoToNextSiblingElement("Sm"));
        m_handle.GoToParentElement();
    }
    if (m_handle.GoToChildElement("Eeprom", 0))
    {
        CStdStr text;
        uint64_t bootStrap = 0;
        if (m_handle.GetChildElementText("BootStrap", 0, &text))
        {
            CStdStr digits;
            XmlStripHexPrefix(text, &digits);
            // Only lower-case hexadecimal digits pass after the prefix is stripped; "10ff" gives
            // 4351. An empty text gets through the character test and is left to the conversion to
            // judge.
            if (digits.find_first_not_of("0123456789abcdef") != std::string::npos ||
                !XmlHexTextToUInt64(digits, &bootStrap))
            {
                LogLine("BootStrap", "\"" + text + "\" is no hexadecimal text of at most 8 bytes");
                // Whatever the conversion left behind is discarded, so an unreadable BootStrap
                // ends up as 0, the same as a missing one.
                bootStrap = 0;
                good = false;
            }
        }
        information.SetBootStrap(bootStrap);
        m_handle.GoToParentElement();
    }
    // Two levels were entered at the top, esiDevice inside ethercatSlaveInformation, so two are
    // left.
    m_handle.GoToParentElement();
    m_handle.GoToParentElement();
    return good;
}

// A recorder is kept whole or not at all: it is built locally and added only when its templates
// and the five parts after them were read.
bool CEddFile::ReadDataRecorderList(CDataRecorderList& list)
{
    return ForEachChild(
        "dataRecorder",
        [&] {
            CDataRecorder recorder;
            bool good = m_handle.GoToChildElement("recorderTemplateList", 0);
            if (!good)
            {
                LogLine("dataRecorder", "no recorderTemplateList");
                return false;
            }
            CRecorderTemplates templates;
            // All four template readers run, whatever the others answered.
            good = ReadChannelSelections(templates);
            good = ReadParameterSelections(templates) && good;
            good = ReadTriggerAttributes(templates) && good;
            good = ReadTriggerConditions(templates) && good;
            // The recorder's other parts are read from dataRecorder itself, so the cursor has to
            // leave recorderTemplateList first.
            m_handle.GoToParentElement();
            if (good)
            {
                // The templates are in the recorder before the readers below receive it.
                recorder.GetTemplates().CopyFrom(templates);
            }
            // Unlike the template readers, this chain stops at the first part that fails.
            good = good && ReadRecorderBuffer(recorder) && ReadRecorderParameters(recorder) &&
                   ReadRecorderChannels(recorder) && ReadTriggerGroups(recorder) && ReadRecorderConfigurations(recorder);
            if (!good)
            {
                LogLine("dataRecorder", "not kept");
                return false;
            }
            list.AddCopy(recorder);
            return true;
        },
        true);
}

// Empties the list, then reads the userLevel elements under either of two list names. A level
// needs a uniqueID, readable labels and a role; the password may be missing.
bool CEddFile::ReadUserLevels(CUserLevels& levels)
{
    levels.RemoveAll();
    // If both names are present, userLevelList is taken and userLevels is ignored.
    const char* listName = m_handle.HasChildElement("userLevelList", 0) ? "userLevelList" : "userLevels";
    if (!m_handle.GoToChildElement(listName, 0))
    {
        // A missing list answers false, and ReadDeviceManager passes that on as its own result.
        // The line names userLevelList whichever name was tried.
        LogLine("userLevelList", "missing under DeviceManager");
        return false;
    }
    const bool good = ForEachChild(
        "userLevel",
        [&] {
            SUserLevel level;
            CStdStr password;
            if (!m_handle.GetAttributeText("uniqueID", &level.uniqueID))
            {
                LogLine("userLevel", "no uniqueID");
                return false;
            }
            if (!ReadLabels(level.labels))
            {
                LogLine("userLevel", "a label or description without lang");
                return false;
            }
            if (!m_handle.GetChildElementText("role", 0, &level.role))
            {
                LogLine("userLevel", "no role");
                return false;
            }
            // A level without a password element is kept, with its password member left as
            // constructed.
            if (m_handle.GetChildElementText("password", 0, &password))
            {
                level.password = CPasswordText(password);
            }
            // Appending comes last, so a level rejected above never appears in the list.
            levels.Append(level);
            return true;
        },
        true);
    m_handle.GoToParentElement();
    return good;
}
