/*
 * Runs the register datagrams behind a change of EtherCAT state. RunPath takes the transitions in
 * order and has RunInitCommand carry out the init commands selected for each; that and
 * ReadAlStatus both go through RunRegisterRequest. The object keeps no state of its own between
 * calls, only a reference to the register requests, which must outlive it.
 */
#include "device_gateways/ethercat/EtherCatEsmExecutor.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
constexpr uint16_t kAlStatus = 0x0130;
constexpr uint8_t kFiller = 0xBA;
}

CEtherCatEsmExecutor::CEtherCatEsmExecutor(CEtherCatEscRegisterRequests& registers) : m_registers(registers)
{
}

bool CEtherCatEsmExecutor::RunRegisterRequest(uint8_t etherCatCommand, const SEtherCatTarget& target,
                                              uint16_t address, uint16_t escRegister, uint16_t length,
                                              uint8_t* buffer, uint16_t* answered, CErrorInfo& errorInfo)
{
    using Request = bool (CEtherCatEscRegisterRequests::*)(CProtocolStackManager*, uint32_t, uintptr_t, uint16_t,
                                                           uint16_t, uint16_t, uint8_t*, uint16_t*, CErrorInfo*);
    // The four requests share one signature, so a member pointer picks the method and a single
    // call below passes the arguments. An unknown code returns before the call, with the answered
    // length and the error untouched.
    Request request = nullptr;
    switch (etherCatCommand)
    {
    case EtherCatInitCommand::kAprd:
        request = &CEtherCatEscRegisterRequests::ProcessAprd;
        break;
    case EtherCatInitCommand::kApwr:
        request = &CEtherCatEscRegisterRequests::ProcessApwr;
        break;
    case EtherCatInitCommand::kFprd:
        request = &CEtherCatEscRegisterRequests::ProcessFprd;
        break;
    case EtherCatInitCommand::kFpwr:
        request = &CEtherCatEscRegisterRequests::ProcessFpwr;
        break;
    default:
        return false;
    }
    return (m_registers.*request)(target.manager, target.handle, target.transactionHandle, address, escRegister, length,
                                  buffer, answered, &errorInfo);
}

bool CEtherCatEsmExecutor::RunInitCommand(const EtherCatInitCommand& initCommand, const SEtherCatTarget& target,
                                          const CErrorProducer* producer, CErrorInfo& errorInfo)
{
    using Init = EtherCatInitCommand;
    const uint8_t code = initCommand.etherCatCommand;
    const bool write = code == Init::kApwr || code == Init::kFpwr;
    const bool read = code == Init::kAprd || code == Init::kFprd;
    // A command with no attempts or with another datagram code is skipped as a success, so the
    // path goes on past it.
    if (initCommand.attempts == 0 || (!write && !read))
    {
        return true;
    }
    // Cut to the size of the data array, since the answer is written back into a copy of that
    // array.
    const uint16_t length = std::min<uint16_t>(initCommand.length, static_cast<uint16_t>(initCommand.data.size()));
    bool ok = false;
    for (uint16_t attempt = 0; attempt < initCommand.attempts; ++attempt)
    {
        // Each try starts from a fresh copy, because an answer overwrites the bytes that were
        // sent.
        std::array<uint8_t, sizeof(initCommand.data)> bytes = initCommand.data;
        uint16_t answered = 0;
        const bool sent = RunRegisterRequest(code, target, initCommand.address, initCommand.escRegister, length,
                                             bytes.data(), &answered, errorInfo);
        // A datagram that ran but was answered with another length counts as failed, and the next
        // attempt follows.
        ok = sent && answered == length;
        if (write && ok)
        {
            return true;
        }
        if (read && ok && initCommand.validate != 0)
        {
            // The mask applies to the first byte alone: an answer of 0x18 under mask 0x0F compares
            // as 0x08. Further bytes must match the expected value as they are.
            bytes[0] &= initCommand.validateMask[0];
            const size_t compared = std::min<size_t>(length, initCommand.expectedValue.size());
            if (std::memcmp(bytes.data(), initCommand.expectedValue.data(), compared) == 0)
            {
                return true;
            }
        }
    }
    // Here ok is that of the last attempt. A read that kept answering with the wrong value fails
    // if the command names a mismatch error; with 0 there it returns true and the path continues.
    if (ok && read && initCommand.validate != 0 && initCommand.mismatchError != 0)
    {
        errorInfo = CErrorInfo();
        errorInfo.SetErrorWithProducer(initCommand.mismatchError, producer);
        return false;
    }
    return ok;
}

bool CEtherCatEsmExecutor::ReadAlStatus(const SEtherCatTarget& target, uint16_t position, uint16_t& status,
                                        CErrorInfo& errorInfo)
{
    uint8_t bytes[2] = {kFiller, kFiller};
    uint16_t length = 0;
    const bool ok = RunRegisterRequest(EtherCatInitCommand::kAprd, target, position, kAlStatus, sizeof(bytes), bytes,
                                       &length, errorInfo);
    // The register comes low byte first: 08 00 gives 0x0008. The status is assigned even after a
    // failed read, so it counts only when the method returns true.
    status = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return ok && length == sizeof(bytes);
}

bool CEtherCatEsmExecutor::RunPath(const CEtherCatStateMachine& stateMachine, const std::vector<uint16_t>& path,
                                   const SEtherCatTarget& target, const CErrorProducer* producer,
                                   CErrorInfo& errorInfo)
{
    std::vector<EtherCatInitCommand> selected;
    for (const uint16_t transition : path)
    {
        stateMachine.SelectInitCommands(selected, transition);
        for (const EtherCatInitCommand& initCommand : selected)
        {
            // The first failure ends the walk: later init commands and transitions are not run,
            // and those already done are not undone.
            if (!RunInitCommand(initCommand, target, producer, errorInfo))
            {
                return false;
            }
        }
    }
    return true;
}
