// CEtherCatEsmExecutor: the register side of the EtherCAT device gateways' state-machine and
// register commands: one ESC register datagram by its EtherCAT command code (APRD, APWR, FPRD,
// FPWR), one init command by the step rules (as many tries as its attempts, without pause; a read
// that validates or a write that succeeds ends them), the two bytes of AL status, and the walk of
// a transition path through the state machine's init commands.
#pragma once

#include "device_gateways/ethercat/EtherCatSdoExchange.h"
#include "device_gateways/ethercat/EtherCatStateMachine.h"

#include <cstdint>
#include <vector>

class CEtherCatEsmExecutor
{
public:
    explicit CEtherCatEsmExecutor(CEtherCatEscRegisterRequests& registers);

    // One register datagram; false for another command code.
    bool RunRegisterRequest(uint8_t etherCatCommand, const SEtherCatTarget& target, uint16_t address,
                            uint16_t escRegister, uint16_t length, uint8_t* buffer, uint16_t* answered,
                            CErrorInfo& errorInfo);
    // One init command; the error of its last register request. A read that succeeded but never
    // validated fails only with the command's mismatch error (with the producer given); else the
    // AL status read after the path decides.
    bool RunInitCommand(const EtherCatInitCommand& initCommand, const SEtherCatTarget& target,
                        const CErrorProducer* producer, CErrorInfo& errorInfo);
    // AL status (0x0130) by position.
    bool ReadAlStatus(const SEtherCatTarget& target, uint16_t position, uint16_t& status, CErrorInfo& errorInfo);
    // Every init command of each transition of the path, in list order; false at the first that fails.
    bool RunPath(const CEtherCatStateMachine& stateMachine, const std::vector<uint16_t>& path,
                 const SEtherCatTarget& target, const CErrorProducer* producer, CErrorInfo& errorInfo);

private:
    CEtherCatEscRegisterRequests& m_registers;
};
