// CCommunicationParameterException: the common part of the families' rules for the device's own
// communication settings (node id, bit rates, serial settings). Writing them over the very
// connection a download runs on could cut it, so the rule claims them and writes each one after
// the plain download, in its family's order, only where the connection's protocol stack (and for
// some families its interface) allows it. One object of each family is claimed and never
// written. Each object is written with the width of the file's entry, which is the device
// object's.
#pragma once

#include "exportimport/engine/ParameterException.h"

#include <cstdint>
#include <vector>

class CCommunicationParameterException : public CParameterException
{
public:
    // When an object of the family is written.
    enum class ECondition
    {
        // Claimed so that the download leaves it alone, never written.
        Never,
        // The switch is on and the stack is not "CANopen".
        SwitchOnNotCanopen,
        // The stack is not "CANopen"; the switch plays no part.
        NotCanopen,
        NotZeltoRs232,
        NotZeltoSerialV2,
        NotInfoteamSerial,
        // Not the stack "ZELTO SERIAL V2" over that interface.
        NotZeltoSerialV2OverRs232,
        NotZeltoSerialV2OverUsb,
    };
    struct SObject
    {
        uint16_t index;
        ECondition condition;
    };

    // The switch of the switched objects (on after construction).
    int SetOption(int option) override;
    int Reset() override;
    // Sub-index 0 of the family's objects; a later claim of an object replaces the earlier one.
    int CollectObject(CObjectEntry* entry) override;
    // The claimed objects whose condition holds, in the family's order, each one progress step.
    // Without a wrapper nothing is written and the result is 0; when the connection's names
    // cannot be had nothing is written either, and the result is 1.
    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override;

protected:
    // The family's objects in their order of writing.
    explicit CCommunicationParameterException(std::vector<SObject> objects);

private:
    bool Holds(ECondition condition, const CStdStr& stack, const CStdStr& interfaceName) const;

    std::vector<SObject> m_objects;
    // The claimed entry of each object (null when the file has none).
    std::vector<CObjectEntry*> m_entries;
    bool m_asksInterface;
    int m_switch = 1;
};
