// CCommandSet_DCS: a device command set that owns its commands, one object of the family's
// command class per id, defined at once; it lists some of them, in a fixed order, in the
// command-information XML. The family sets (CCommandSetObjectDictionary_DCS_Kora and the
// others) are such sets with their names and ids.
#pragma once

#include "core/xml/XXMLFile.h"
#include "device/CommandSetBase_DCS.h"
#include "device/Command_DCS.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// What a set holds: its name, how to make a command of the family's class, the ids it lists in
// listing order and the ids it holds without listing them.
struct SCommandSetDefinition
{
    const char* name;
    std::unique_ptr<CCommand_DCS> (*makeCommand)(uint32_t commandId);
    std::span<const uint32_t> listedIds;
    std::span<const uint32_t> unlistedIds;
};

class CCommandSet_DCS : public CCommandSetBase_DCS
{
public:
    // Each command of the set is given the journal, has it cleared, or is given the gateway
    // (true).
    void SetJournal(CCommandJournal* journal) override;
    void ResetJournal() override;
    bool SetGateway(CGateway* gateway) override;

    // Appends a "CommandSet" element named after the set with the "Command" element of each
    // listed command, in listing order, every parameter included. Null for a null file or
    // parent, or when a command cannot be written.
    CXXMLFile::CElement* WriteCommandInfo(CXXMLFile* file, CXXMLFile::CElement* parent) const;

    // Every command the set holds: the listed ones in listing order, then the others.
    const std::vector<std::unique_ptr<CCommand_DCS>>& GetCommands() const { return m_commands; }
    size_t GetListedCount() const { return m_listedCount; }

protected:
    explicit CCommandSet_DCS(const SCommandSetDefinition& definition);

private:
    std::vector<std::unique_ptr<CCommand_DCS>> m_commands;
    size_t m_listedCount = 0;
};

class CCommandSetObjectDictionary_DCS_Kora : public CCommandSet_DCS
{
public:
    CCommandSetObjectDictionary_DCS_Kora();
};

class CCommandSetNetworkManagement_DCS_Kora : public CCommandSet_DCS
{
public:
    CCommandSetNetworkManagement_DCS_Kora();
};

class CCommandSetGeneralGateway_DCS_Kora : public CCommandSet_DCS
{
public:
    CCommandSetGeneralGateway_DCS_Kora();
};

class CCommandSetLayerSettingServices_DCS_Kora : public CCommandSet_DCS
{
public:
    CCommandSetLayerSettingServices_DCS_Kora();
};

class CCommandSetObjectDictionary_DCS_Kora2 : public CCommandSet_DCS
{
public:
    CCommandSetObjectDictionary_DCS_Kora2();
};

class CCommandSetNetworkManagement_DCS_Kora2 : public CCommandSet_DCS
{
public:
    CCommandSetNetworkManagement_DCS_Kora2();
};

class CCommandSetGeneralGateway_DCS_Kora2 : public CCommandSet_DCS
{
public:
    CCommandSetGeneralGateway_DCS_Kora2();
};

class CCommandSetLayerSettingServices_DCS_Kora2 : public CCommandSet_DCS
{
public:
    CCommandSetLayerSettingServices_DCS_Kora2();
};

class CCommandSetObjectDictionary_DCS_Lumo : public CCommandSet_DCS
{
public:
    CCommandSetObjectDictionary_DCS_Lumo();
};

class CCommandSetNetworkManagement_DCS_Lumo : public CCommandSet_DCS
{
public:
    CCommandSetNetworkManagement_DCS_Lumo();
};

class CCommandSetGeneralGateway_DCS_Lumo : public CCommandSet_DCS
{
public:
    CCommandSetGeneralGateway_DCS_Lumo();
};

class CCommandSetLayerSettingServices_DCS_Lumo : public CCommandSet_DCS
{
public:
    CCommandSetLayerSettingServices_DCS_Lumo();
};

class CCommandSetDeviceControl_DCS_Lumo : public CCommandSet_DCS
{
public:
    CCommandSetDeviceControl_DCS_Lumo();
};

class CCommandSetObjectDictionary_DCS_Lumo2 : public CCommandSet_DCS
{
public:
    CCommandSetObjectDictionary_DCS_Lumo2();
};

class CCommandSetNetworkManagement_DCS_Lumo2 : public CCommandSet_DCS
{
public:
    CCommandSetNetworkManagement_DCS_Lumo2();
};

class CCommandSetGeneralGateway_DCS_Lumo2 : public CCommandSet_DCS
{
public:
    CCommandSetGeneralGateway_DCS_Lumo2();
};

class CCommandSetLayerSettingServices_DCS_Lumo2 : public CCommandSet_DCS
{
public:
    CCommandSetLayerSettingServices_DCS_Lumo2();
};

class CCommandSetObjectDictionary_DCS_Prax : public CCommandSet_DCS
{
public:
    CCommandSetObjectDictionary_DCS_Prax();
};

class CCommandSetObjectDictionary_DCS_Soriv : public CCommandSet_DCS
{
public:
    CCommandSetObjectDictionary_DCS_Soriv();
};

class CCommandSetObjectDictionary_DCS_Brel : public CCommandSet_DCS
{
public:
    CCommandSetObjectDictionary_DCS_Brel();
};

class CCommandSetObjectDictionary_DCS_Dekt : public CCommandSet_DCS
{
public:
    CCommandSetObjectDictionary_DCS_Dekt();
};

class CCommandSetNetworkManagement_DCS_Dekt : public CCommandSet_DCS
{
public:
    CCommandSetNetworkManagement_DCS_Dekt();
};

class CCommandSetGeneralGateway_DCS_Dekt : public CCommandSet_DCS
{
public:
    CCommandSetGeneralGateway_DCS_Dekt();
};
