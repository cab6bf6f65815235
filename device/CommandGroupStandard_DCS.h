// CCommandGroupStandard_DCS: the "Standard" command group of a device: its command sets in set
// order (object dictionary, network management, CAN, layer setting services, device control),
// which it owns, follows the device's journal and gateway with and describes as the
// "CommandGroup" element of the command-information XML. The family groups
// (CCommandGroupStandard_DCS_Kora and the others) are such groups; the Kora, Lumo, Lumo2 and
// Dekt groups build their sets themselves, the others are given them by their device.
#pragma once

#include "core/xml/XXMLFile.h"
#include "device/CommandGroupBase_DCS.h"
#include "device/CommandSet_DCS.h"

#include <memory>
#include <vector>

class CCommandGroupStandard_DCS : public CCommandGroupBase_DCS
{
public:
    // Named "Standard", without sets.
    CCommandGroupStandard_DCS();

    // Each set in set order; SetGateway answers false at the first set that refuses the
    // gateway, true otherwise (also without sets).
    void SetJournal(CCommandJournal* journal) override;
    void ResetJournal() override;
    bool SetGateway(CGateway* gateway) override;

    // Appends a set after the ones the group holds; sets are added in set order.
    void AddCommandSet(std::unique_ptr<CCommandSet_DCS> commandSet);
    const std::vector<std::unique_ptr<CCommandSet_DCS>>& GetCommandSets() const { return m_commandSets; }

    // Appends a "CommandGroup" element named after the group with the "CommandSet" element of
    // each set in set order; writing stops at the first set that cannot be written and the
    // group element is returned as far as it got. Null for a null file or parent.
    CXXMLFile::CElement* WriteCommandInfo(CXXMLFile* file, CXXMLFile::CElement* parent) const;

private:
    std::vector<std::unique_ptr<CCommandSet_DCS>> m_commandSets;
};

class CCommandGroupStandard_DCS_Kora : public CCommandGroupStandard_DCS
{
public:
    CCommandGroupStandard_DCS_Kora();

private:
    void InitCommandSets();
};

// The Kora2, Kora3, Kora4 (and Quel), Torv and Vinto devices put the four Kora2 sets into their
// group; the Prax, Soriv and Brel (and Prax2) devices their object dictionary set.
class CCommandGroupStandard_DCS_Kora2 : public CCommandGroupStandard_DCS
{
};

class CCommandGroupStandard_DCS_Kora3 : public CCommandGroupStandard_DCS
{
};

class CCommandGroupStandard_DCS_Kora4 : public CCommandGroupStandard_DCS
{
};

class CCommandGroupStandard_DCS_Torv : public CCommandGroupStandard_DCS
{
};

class CCommandGroupStandard_DCS_Vinto : public CCommandGroupStandard_DCS
{
};

class CCommandGroupStandard_DCS_Prax : public CCommandGroupStandard_DCS
{
};

class CCommandGroupStandard_DCS_Soriv : public CCommandGroupStandard_DCS
{
};

class CCommandGroupStandard_DCS_Brel : public CCommandGroupStandard_DCS
{
};

class CCommandGroupStandard_DCS_Lumo : public CCommandGroupStandard_DCS
{
public:
    CCommandGroupStandard_DCS_Lumo();

private:
    void InitCommandSets();
};

class CCommandGroupStandard_DCS_Lumo2 : public CCommandGroupStandard_DCS
{
public:
    CCommandGroupStandard_DCS_Lumo2();

private:
    void InitCommandSets();
};

class CCommandGroupStandard_DCS_Dekt : public CCommandGroupStandard_DCS
{
public:
    CCommandGroupStandard_DCS_Dekt();

private:
    void InitCommandSets();
};
