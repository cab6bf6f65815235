// CMotorSensorParameterException: the frame of the motor and sensor rules that write a drive's
// axis configuration words (0x3000 sub-indices 1 to 3) around its motor and sensor objects. After
// the walk a member first gives the words placeholders (its own first phase), then writes the
// motor and sensor objects, then the file's words, then the limit objects in its own order. The
// members differ in their claims, their first phase and the order of the last one; a member
// reads either an object dictionary or a parameter dictionary.
#pragma once

#include "exportimport/engine/ParameterException.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

class CMotorSensorParameterException : public CParameterException
{
public:
    // The objects the members handle, by index and sub-index.
    enum EObject : int
    {
        kAxisWord1,
        kAxisWord2,
        kAxisWord3,
        k3001Sub3,
        k3010Sub1,
        k3020Sub1,
        k30E0Sub1,
        k3241Sub1,
        k3241Sub2,
        k3241Sub3,
        k3241Sub4,
        k3241Sub5,
        k607F,
        k6080,
        k6081,
        k6083,
        k6084,
        k6085,
        k6099Sub1,
        k6099Sub2,
        k609A,
        k60B1,
        k60C5,
        k6402,
        kObjectCount
    };

    // The slots are emptied; a later claim of an object replaces the earlier one.
    int Reset() override;
    int CollectObject(CObjectEntry* entry) override;
    int CollectParameter(CParameterEntry* entry) override;
    // Without a wrapper nothing is written (0). An axis word whose file value is not 4 bytes is
    // never written: it is reported and the device keeps its value.
    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override;

protected:
    // The job, its run flag and the private progress counter of one Execute.
    struct SRun
    {
        CParameterProcessBase* job;
        const std::atomic<int>& runFlag;
        uint32_t step;
    };
    // The file's value of an axis word.
    struct SAxisWord
    {
        bool claimed = false;
        // It holds a 4-byte value that can be read.
        bool readable = false;
        uint32_t value = 0;
    };
    using AxisWords = std::array<SAxisWord, 3>;

    // The member claims the axis words, 0x3001 sub 3, 0x3010 sub 1, 0x6402, the objects of its
    // last phase and the extra ones, from an object dictionary or (parameterEntries) from a
    // parameter dictionary.
    CMotorSensorParameterException(bool parameterEntries, std::initializer_list<EObject> extraClaims,
                                   std::initializer_list<EObject> lastPhase);

    // The first phase with the file's words; its result.
    virtual int WritePlaceholders(SRun& run, const AxisWords& words) = 0;

    bool IsClaimed(EObject object) const;
    // The object entry of the slot (null when none is claimed or the member reads parameters).
    CObjectEntry* GetObjectEntry(EObject object) const;
    // The claimed object is written while the run flag is set; a failure is reported when asked.
    // A counted write takes a progress step, also when the flag keeps it from being made. An
    // object that is not claimed is left alone (1).
    int WriteClaimed(SRun& run, EObject object, bool counted, bool reportFailure = true);
    // The same after the axis word (0 to 2) has been given the value.
    int WriteAxisWord(SRun& run, int word, uint32_t value, bool counted, bool reportFailure = true);
    // The axis word's DefaultValue text as a number ("0x" hexadecimal, else decimal), the user
    // told of a text that does not convert; false then and without an object entry.
    bool ReadDefaultWord(int word, uint32_t* value) const;

private:
    struct SSlot
    {
        CObjectEntry* object = nullptr;
        CParameterEntry* parameter = nullptr;
    };

    // The slot of the address among the member's claims; kObjectCount when it is none.
    EObject FindClaim(uint16_t index, uint8_t subIndex) const;
    SAxisWord ReadAxisWord(int word) const;
    void ReportSlot(const SSlot& slot, uint32_t code);

    bool m_parameterEntries;
    std::array<bool, kObjectCount> m_claims{};
    std::vector<EObject> m_lastPhase;
    std::array<SSlot, kObjectCount> m_slots{};
};
