// The code part of the Brel family model (its data is models/brel.sim, which the Prax2 devices
// use too): a CiA 402 drive whose controlword 0x6040 drives the state machine shown in the
// statusword 0x6041, whose mode display 0x6061 follows the mode 0x6060, and whose device errors
// lead to Fault. Its stopping parameters (0x605A-0x605C, 0x6085, 0x30D3:1, 0x30E0:3) are data.
// Its program (the program data 0x1F50:1, kept across restarts) is commanded through 0x1F51:1,
// which reads as the program status; the drive objects answer only while the program runs.
#pragma once

#include "simulator/SimCiA402StateMachine.h"
#include "simulator/SimDevice.h"
#include "simulator/SimFlashProgram.h"

class CSimBrelDevice : public CSimDevice
{
public:
    explicit CSimBrelDevice(CSimObjectDictionary dictionary);

    bool Validate(CStdStr& error) const override;
    void Advance(uint64_t nowMicroseconds) override;
    uint32_t TakeDownloadPiece(uint16_t index, uint8_t subIndex, uint32_t number) override;
    void SetFlashOptions(const SSimFlashOptions& options) override;

protected:
    bool IsVolatileObject(uint16_t index) const override;
    bool IsKeptObject(const CSimObject& object) const override;
    uint32_t CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>& value) override;
    uint32_t CheckFamilyRead(const CSimObject& object) const override;
    void AfterWrite(CSimObject& object) override;
    void OnReset() override;
    void OnDeviceError() override;

private:
    void ShowState();
    bool HasProgram() const;
    // The identity and the program state as the program's presence makes them.
    void ShowIdentity();
    // The program status into 0x1F51:1.
    void ShowProgramStatus();

    CSimCiA402StateMachine m_stateMachine;
    CSimFlashProgram m_program;
};
