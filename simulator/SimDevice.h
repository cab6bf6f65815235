// A simulated CANopen device: its object dictionary and the CiA 301 behaviours that every family
// shares: store ("save" to 0x1010) and restore ("load" to 0x1011) of the parameters, reset through
// the program control object 0x1F51 or NMT, the error register 0x1001, the pre-defined error
// field 0x1003 and the diagnosis history 0x10F3, and the simulator's own control object 0x5F00
// through which tests raise device errors, set values that the host cannot write and send the
// chip into its boot loader. A family
// adds its own behaviours through the protected hooks.
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimDiagnosisHistory.h"
#include "simulator/SimObjectDictionary.h"
#include "simulator/SimStateFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CSimFaultPlan;
struct SSimFlashOptions;

class CSimDevice
{
public:
    explicit CSimDevice(CSimObjectDictionary dictionary);
    virtual ~CSimDevice() = default;

    // False, with the reason, when an object that the device's code manages is missing or is not
    // of a type that the code can handle.
    virtual bool Validate(CStdStr& error) const;

    // The device's time moves on to now (microseconds of a monotonic clock, never going back):
    // what runs by itself in the device catches up. Requests act at the time of the last call.
    virtual void Advance(uint64_t nowMicroseconds);

    // The host's accesses; each answers 0 or the SDO abort code of the refusal.
    uint32_t ReadObject(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& value) const;
    // The checks of a write of that many bytes, before its data arrives (a segmented download).
    uint32_t CheckWrite(uint16_t index, uint8_t subIndex, uint32_t size) const;
    uint32_t WriteObject(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value);
    // Piece number (from 1) of a segmented download to the object arrives; 0, or the abort code
    // that refuses it and ends the download.
    virtual uint32_t TakeDownloadPiece(uint16_t index, uint8_t subIndex, uint32_t number);
    // The timing and faults of a family with program download; others have none.
    virtual void SetFlashOptions(const SSimFlashOptions& options);
    // The object, or null and the abort code of a missing object.
    const CSimObject* FindObject(uint16_t index, uint8_t subIndex, uint32_t& code) const;

    // The device keeps its saved parameters in the file from now on: the values the file holds
    // are taken as saved ones and are in force at once, as after switching on; every later store and
    // restore rewrites the file. False and the reason for a file that cannot be read or that
    // names an object the device cannot save, or a value that does not fit it.
    bool UseStateFile(const std::string& path, CStdStr& error);

    // The plan whose refused writes the host's writes meet (null: none); the plan outlives the
    // device.
    void SetFaultPlan(const CSimFaultPlan* plan) { m_faultPlan = plan; }

    // NMT reset node (and a write of 2 to 0x1F51 sub 1): every object takes its stored or
    // configured value again and the family starts afresh.
    void ResetNode();
    // How many resets of the node there have been; the line stays silent for a while after each.
    uint32_t GetResetCount() const { return m_resetCount; }
    // NMT reset communication: the family takes its communication settings again.
    virtual void ResetCommunication();
    // An error inside the device: the newest entry of 0x1003 and of 0x10F3, its bits in 0x1001,
    // and the family's reaction.
    void RaiseDeviceError(uint32_t code);
    // The node id that requests address; 0 when the family has none (every request is its own).
    virtual uint8_t GetNodeId() const;
    // Milliseconds for which the device hears nothing after the request just answered, because it
    // restarts a part of itself (0: none); each restart is taken once.
    uint32_t TakeRestartSilence();
    // The value of the simulator's control 0x5F00 sub 4, which sends the device's chip into its
    // serial boot loader once the request is answered (the value describes the chip); each
    // request is taken once. Only a serial line on a pseudo-terminal has a boot loader behind it.
    bool IsBootLoaderRequested() const { return m_bootLoaderRequest.has_value(); }
    std::optional<uint32_t> TakeBootLoaderRequest();

protected:
    // Objects that the code keeps by itself: a store does not save them, a reset brings back
    // their configured values.
    virtual bool IsVolatileObject(uint16_t index) const;
    // 0, or the abort code with which the family refuses the host's value before it is stored (a
    // family may note the refusal).
    virtual uint32_t CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>& value);
    // 0, or the abort code with which the family refuses a read of the object at present.
    virtual uint32_t CheckFamilyRead(const CSimObject& object) const;
    // Objects the device keeps across restarts by itself (its program), apart from the saved
    // parameters: a "load" does not forget them.
    virtual bool IsKeptObject(const CSimObject& object) const;
    // Keeps the object's value as it is now, in the state file when there is one; a reset brings
    // it back. False when the file could not be written.
    bool KeepValue(const CSimObject& object);
    // Runs after the host's value has been stored.
    virtual void AfterWrite(CSimObject& object);
    // Runs at the end of a reset, after the values have been reloaded.
    virtual void OnReset();
    // Runs after a device error has been entered.
    virtual void OnDeviceError();
    // The diag code of the diagnosis message a device error enters (0xE000 unless the family
    // tells which part of the device the error belongs to).
    virtual uint16_t GetDiagnosisCode() const;

    // False, with the reason, when the object is missing (if required) or not a fixed-size integer.
    bool CheckIntegerObject(uint16_t index, uint8_t subIndex, bool required, CStdStr& error) const;
    void ClearErrorRegister();
    // The time of the last Advance.
    uint64_t GetNow() const { return m_now; }
    // What "save" and "load" do, for a family that takes them at objects of its own; false when
    // the state file could not be written.
    bool SaveParameters();
    bool ForgetStoredParameters();
    // Whether a store saves the object.
    bool IsSavedObject(const CSimObject& object) const;
    // A restart that leaves the values as they are: the device hears nothing for that long.
    void StartRestartSilence(uint32_t milliseconds) { m_restartSilence = milliseconds; }

    CSimObjectDictionary m_dictionary;

private:
    // The writes that command the device instead of storing a value (store, restore, clearing
    // the histories, the simulator's control object); false for every other write.
    bool RunCommandWrite(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value, uint32_t& code);
    // The simulator's control object: sub 3 sets the object that sub 2 names to a value.
    uint32_t SetTargetValue(uint64_t value);
    void ClearErrorHistory();
    // The saved values into the state file, when there is one; false when that fails.
    bool WriteStateFile();

    CSimDiagnosisHistory m_diagnosisHistory;
    // The values that the last "save" kept, by dictionary key; a "load" empties it, so that a
    // reset brings back the configured values.
    std::map<uint32_t, std::vector<uint8_t>> m_storedValues;
    uint64_t m_now;
    uint32_t m_resetCount;
    uint32_t m_restartSilence = 0;
    std::optional<uint32_t> m_bootLoaderRequest;
    // Where the saved values survive a restart of the simulator; null without one.
    std::unique_ptr<CSimStateFile> m_stateFile;
    const CSimFaultPlan* m_faultPlan = nullptr;
};
