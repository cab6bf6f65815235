/*
 * Builds command sets from tables of command ids. Each family constructor passes the base class a
 * definition: the set's name, a factory for the family's command class, the ids to list and the
 * ids to keep unlisted. The base creates one command per id, listed ones first, and remembers
 * where the listed ones end. Journal and gateway then reach all commands, while the XML describes
 * only the listed ones.
 */
#include "device/CommandSet_DCS.h"

#include "device/Command_DCS_Brel.h"
#include "device/Command_DCS_Dekt.h"
#include "device/Command_DCS_Kora.h"
#include "device/Command_DCS_Kora2.h"
#include "device/Command_DCS_Lumo.h"
#include "device/Command_DCS_Lumo2.h"
#include "device/Command_DCS_Prax.h"
#include "device/Command_DCS_Soriv.h"

namespace
{
// Each instantiation is a plain function with the same signature, so the base constructor can
// create any family's commands without knowing their class. The result is held as a CCommand_DCS
// pointer so that one list type serves all families.
template <class TFamilyCommand>
std::unique_ptr<CCommand_DCS> MakeCommand(uint32_t commandId)
{
    return std::make_unique<TFamilyCommand>(commandId);
}

// The ids of each set in listing order. The Kora object dictionary set also holds the serial
// object transfer commands, which it does not list.
constexpr uint32_t kObjectDictionary_Kora[] = {0x00010, 0x00011, 0x00012, 0x00014, 0x00013, 0x00015, 0x00016};
// These four follow the seven listed ids, so the Kora object dictionary set holds 11 commands and
// describes 7. They still get the journal and the gateway.
constexpr uint32_t kObjectDictionary_Kora_Unlisted[] = {0x0000A, 0x0000B, 0x0000C, 0x0000D};
constexpr uint32_t kNetworkManagement_Kora[] = {0x0000E};
constexpr uint32_t kGeneralGateway_Kora[] = {0x00020, 0x00021, 0x00022};
constexpr uint32_t kLayerSettingServices_Kora[] = {0x00030, 0x00031};
// The Kora2 ids are the listed Kora ids plus 0x20000, for example 0x00014 and 0x20014. As in the
// Kora table, the id ending in 14 stands before the one ending in 13; array order, not numeric
// order, decides the order in the XML.
constexpr uint32_t kObjectDictionary_Kora2[] = {0x20010, 0x20011, 0x20012, 0x20014, 0x20013, 0x20015, 0x20016};
constexpr uint32_t kNetworkManagement_Kora2[] = {0x2000E};
constexpr uint32_t kGeneralGateway_Kora2[] = {0x20020, 0x20021, 0x20022};
constexpr uint32_t kLayerSettingServices_Kora2[] = {0x20030, 0x20031};
constexpr uint32_t kObjectDictionary_Lumo[] = {0x10010, 0x10011, 0x10012, 0x10014, 0x10013, 0x10015, 0x10016};
constexpr uint32_t kNetworkManagement_Lumo[] = {0x1000E};
constexpr uint32_t kGeneralGateway_Lumo[] = {0x10020, 0x10021, 0x10022};
constexpr uint32_t kLayerSettingServices_Lumo[] = {0x10030, 0x10031};
// No other family in these tables has device control ids.
constexpr uint32_t kDeviceControl_Lumo[] = {0x10040, 0x10041, 0x10042};
constexpr uint32_t kObjectDictionary_Lumo2[] = {0x30010, 0x30011, 0x30012, 0x30014, 0x30013, 0x30015, 0x30016};
constexpr uint32_t kNetworkManagement_Lumo2[] = {0x3000E};
constexpr uint32_t kGeneralGateway_Lumo2[] = {0x30020, 0x30021, 0x30022};
constexpr uint32_t kLayerSettingServices_Lumo2[] = {0x30030, 0x30031};
constexpr uint32_t kObjectDictionary_Prax[] = {0x40010, 0x40011, 0x40012, 0x40014, 0x40013, 0x40015, 0x40016};
constexpr uint32_t kObjectDictionary_Soriv[] = {0x60010, 0x60011, 0x60012, 0x60014, 0x60013, 0x60015, 0x60016};
// Here the ids run in numeric order, 0x90013 before 0x90014, as they do for Dekt, unlike the other
// object dictionary tables. Sorting all tables alike would change the XML of some families.
constexpr uint32_t kObjectDictionary_Brel[] = {0x90010, 0x90011, 0x90012, 0x90013, 0x90014, 0x90015, 0x90016};
constexpr uint32_t kObjectDictionary_Dekt[] = {0x70010, 0x70011, 0x70012, 0x70013, 0x70014, 0x70015, 0x70016};
// Dekt does not follow the pattern of the other families: 0x70020 is network management here,
// while 0x00020 belongs to Kora's gateway table. An id therefore cannot be carried over by
// changing only its leading digit.
constexpr uint32_t kNetworkManagement_Dekt[] = {0x70020};
constexpr uint32_t kGeneralGateway_Dekt[] = {0x70030, 0x70031, 0x70032};
}

// Creates the commands at once and keeps nothing of the definition but the name and the listed
// count.
CCommandSet_DCS::CCommandSet_DCS(const SCommandSetDefinition& definition)
{
    SetName(definition.name);
    m_commands.reserve(definition.listedIds.size() + definition.unlistedIds.size());
    for (uint32_t commandId : definition.listedIds)
    {
        m_commands.push_back(definition.makeCommand(commandId));
    }
    // Must be taken between the two loops, because it marks the border between them. For the Kora
    // object dictionary it is 7: positions 0 to 6 are listed, 7 to 10 are not. Taken after the
    // second loop it would make the unlisted commands appear in the XML.
    m_listedCount = m_commands.size();
    for (uint32_t commandId : definition.unlistedIds)
    {
        m_commands.push_back(definition.makeCommand(commandId));
    }
}

void CCommandSet_DCS::SetJournal(CCommandJournal* journal)
{
    for (const auto& command : m_commands)
    {
        command->SetJournal(journal);
    }
}

void CCommandSet_DCS::ResetJournal()
{
    // Resetting is the same as setting a null journal, so each command, listed or not, is handed
    // null.
    SetJournal(nullptr);
}

// Answers true for any gateway, null included, so a group's SetGateway loop does not stop at a set
// that uses this method.
bool CCommandSet_DCS::SetGateway(CGateway* gateway)
{
    for (const auto& command : m_commands)
    {
        command->SetGateway(gateway);
    }
    return true;
}

CXXMLFile::CElement* CCommandSet_DCS::WriteCommandInfo(CXXMLFile* file, CXXMLFile::CElement* parent) const
{
    if (file == nullptr || parent == nullptr)
    {
        return nullptr;
    }
    CXXMLFile::CElement* element = CXXMLFile::CElement::AddChildElement(parent);
    if (element == nullptr)
    {
        return nullptr;
    }
    element->SetName("CommandSet");
    element->SetAttribute("Name", GetName());
    // The count never exceeds the number of commands, so the index stays in range. A set without
    // listed commands yields an element with only its name.
    for (size_t position = 0; position < m_listedCount; ++position)
    {
        if (m_commands[position]->WriteCommandInfo(file, element, 0) == nullptr)
        {
            // Null makes the group stop writing further sets. The element made above is not
            // removed here: if the third command fails, it stays under the parent with the first
            // two.
            return nullptr;
        }
    }
    return element;
}

// The only set with unlisted ids; the others pass an empty list, so all their commands are listed.
CCommandSetObjectDictionary_DCS_Kora::CCommandSetObjectDictionary_DCS_Kora()
    : CCommandSet_DCS({"Object Dictionary", MakeCommand<CCommand_DCS_Kora>, kObjectDictionary_Kora,
                       kObjectDictionary_Kora_Unlisted})
{
}

// The name goes into the XML exactly as written, here without a blank, unlike "Object Dictionary".
// Changing the spelling changes the output.
CCommandSetNetworkManagement_DCS_Kora::CCommandSetNetworkManagement_DCS_Kora()
    : CCommandSet_DCS({"NetworkManagement", MakeCommand<CCommand_DCS_Kora>, kNetworkManagement_Kora, {}})
{
}

// The set is called "CAN Commands" in the XML although the class speaks of a general gateway; each
// family with this set uses the same name.
CCommandSetGeneralGateway_DCS_Kora::CCommandSetGeneralGateway_DCS_Kora()
    : CCommandSet_DCS({"CAN Commands", MakeCommand<CCommand_DCS_Kora>, kGeneralGateway_Kora, {}})
{
}

CCommandSetLayerSettingServices_DCS_Kora::CCommandSetLayerSettingServices_DCS_Kora()
    : CCommandSet_DCS({"LayerSettingServices", MakeCommand<CCommand_DCS_Kora>, kLayerSettingServices_Kora, {}})
{
}

// The factory accepts any number, so the compiler cannot notice a table of another family. In this
// and each constructor below, command class and id table have to be changed together.
CCommandSetObjectDictionary_DCS_Kora2::CCommandSetObjectDictionary_DCS_Kora2()
    : CCommandSet_DCS({"Object Dictionary", MakeCommand<CCommand_DCS_Kora2>, kObjectDictionary_Kora2, {}})
{
}

CCommandSetNetworkManagement_DCS_Kora2::CCommandSetNetworkManagement_DCS_Kora2()
    : CCommandSet_DCS({"NetworkManagement", MakeCommand<CCommand_DCS_Kora2>, kNetworkManagement_Kora2, {}})
{
}

CCommandSetGeneralGateway_DCS_Kora2::CCommandSetGeneralGateway_DCS_Kora2()
    : CCommandSet_DCS({"CAN Commands", MakeCommand<CCommand_DCS_Kora2>, kGeneralGateway_Kora2, {}})
{
}

CCommandSetLayerSettingServices_DCS_Kora2::CCommandSetLayerSettingServices_DCS_Kora2()
    : CCommandSet_DCS({"LayerSettingServices", MakeCommand<CCommand_DCS_Kora2>, kLayerSettingServices_Kora2, {}})
{
}

// Lumo repeats the four Kora set names with its own command class and ids; a set's name alone
// therefore does not tell the family.
CCommandSetObjectDictionary_DCS_Lumo::CCommandSetObjectDictionary_DCS_Lumo()
    : CCommandSet_DCS({"Object Dictionary", MakeCommand<CCommand_DCS_Lumo>, kObjectDictionary_Lumo, {}})
{
}

CCommandSetNetworkManagement_DCS_Lumo::CCommandSetNetworkManagement_DCS_Lumo()
    : CCommandSet_DCS({"NetworkManagement", MakeCommand<CCommand_DCS_Lumo>, kNetworkManagement_Lumo, {}})
{
}

CCommandSetGeneralGateway_DCS_Lumo::CCommandSetGeneralGateway_DCS_Lumo()
    : CCommandSet_DCS({"CAN Commands", MakeCommand<CCommand_DCS_Lumo>, kGeneralGateway_Lumo, {}})
{
}

CCommandSetLayerSettingServices_DCS_Lumo::CCommandSetLayerSettingServices_DCS_Lumo()
    : CCommandSet_DCS({"LayerSettingServices", MakeCommand<CCommand_DCS_Lumo>, kLayerSettingServices_Lumo, {}})
{
}

// Holds three commands, 0x10040 to 0x10042, all listed.
CCommandSetDeviceControl_DCS_Lumo::CCommandSetDeviceControl_DCS_Lumo()
    : CCommandSet_DCS({"Device Control", MakeCommand<CCommand_DCS_Lumo>, kDeviceControl_Lumo, {}})
{
}

// The Lumo2 sets take their ids from the 0x30000 range and their own command class, sharing
// neither with Lumo.
CCommandSetObjectDictionary_DCS_Lumo2::CCommandSetObjectDictionary_DCS_Lumo2()
    : CCommandSet_DCS({"Object Dictionary", MakeCommand<CCommand_DCS_Lumo2>, kObjectDictionary_Lumo2, {}})
{
}

CCommandSetNetworkManagement_DCS_Lumo2::CCommandSetNetworkManagement_DCS_Lumo2()
    : CCommandSet_DCS({"NetworkManagement", MakeCommand<CCommand_DCS_Lumo2>, kNetworkManagement_Lumo2, {}})
{
}

CCommandSetGeneralGateway_DCS_Lumo2::CCommandSetGeneralGateway_DCS_Lumo2()
    : CCommandSet_DCS({"CAN Commands", MakeCommand<CCommand_DCS_Lumo2>, kGeneralGateway_Lumo2, {}})
{
}

CCommandSetLayerSettingServices_DCS_Lumo2::CCommandSetLayerSettingServices_DCS_Lumo2()
    : CCommandSet_DCS({"LayerSettingServices", MakeCommand<CCommand_DCS_Lumo2>, kLayerSettingServices_Lumo2, {}})
{
}

// Prax, Soriv and Brel each define only an object dictionary set here, with seven listed commands.
CCommandSetObjectDictionary_DCS_Prax::CCommandSetObjectDictionary_DCS_Prax()
    : CCommandSet_DCS({"Object Dictionary", MakeCommand<CCommand_DCS_Prax>, kObjectDictionary_Prax, {}})
{
}

CCommandSetObjectDictionary_DCS_Soriv::CCommandSetObjectDictionary_DCS_Soriv()
    : CCommandSet_DCS({"Object Dictionary", MakeCommand<CCommand_DCS_Soriv>, kObjectDictionary_Soriv, {}})
{
}

CCommandSetObjectDictionary_DCS_Brel::CCommandSetObjectDictionary_DCS_Brel()
    : CCommandSet_DCS({"Object Dictionary", MakeCommand<CCommand_DCS_Brel>, kObjectDictionary_Brel, {}})
{
}

CCommandSetObjectDictionary_DCS_Dekt::CCommandSetObjectDictionary_DCS_Dekt()
    : CCommandSet_DCS({"Object Dictionary", MakeCommand<CCommand_DCS_Dekt>, kObjectDictionary_Dekt, {}})
{
}

// Contains a single command, 0x70020, so its XML element has one command entry.
CCommandSetNetworkManagement_DCS_Dekt::CCommandSetNetworkManagement_DCS_Dekt()
    : CCommandSet_DCS({"NetworkManagement", MakeCommand<CCommand_DCS_Dekt>, kNetworkManagement_Dekt, {}})
{
}

// Its three ids start at 0x70030, the ending that the Kora, Kora2, Lumo and Lumo2 tables use for
// layer setting services.
CCommandSetGeneralGateway_DCS_Dekt::CCommandSetGeneralGateway_DCS_Dekt()
    : CCommandSet_DCS({"CAN Commands", MakeCommand<CCommand_DCS_Dekt>, kGeneralGateway_Dekt, {}})
{
}
