// CEtherCatEscRegisterRequests: how an EtherCAT device gateway reaches the registers of its
// device's slave controller: the single datagrams APRD, APWR (by position on the segment) and
// FPRD, FPWR (by configured station address), each over a pre-built "EtherCAT-CoE" command run
// on the protocol stack manager. Every datagram a gateway builds takes its IDX from the
// datagram index counter of the gateway's class (0x80 to 0xFF, shared by all gateways of the
// class). The address lookups read "StationId" and "PositionAddr" from a device command's layer
// parameters or, failing that, the gateway's settings.
#pragma once

#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorInfo.h"
#include "protocol/Command_PS_EtherCAT.h"

#include <cstdint>
#include <memory>

class CGateway;
class CProtocolStackManager;

// The EtherCAT device gateway classes; each has a datagram index counter of its own.
enum class EEtherCatGatewayClass
{
    Kora3,
    Kora4,
    Soriv,
};

class CEtherCatEscRegisterRequests
{
public:
    explicit CEtherCatEscRegisterRequests(EEtherCatGatewayClass gatewayClass);
    ~CEtherCatEscRegisterRequests();
    CEtherCatEscRegisterRequests(const CEtherCatEscRegisterRequests&) = delete;
    CEtherCatEscRegisterRequests& operator=(const CEtherCatEscRegisterRequests&) = delete;

    // One datagram of length bytes at the register (ADO) of the address (ADP, as it is): the
    // buffer's bytes go out (a read's are placeholders) and the returned data come back into it;
    // the returned LEN goes to returnedLength and the answered IDX becomes the counter. False
    // without a manager (nothing done) or when the command fails (its error in the error info).
    bool ProcessAprd(CProtocolStackManager* manager, uint32_t psHandle, uintptr_t transactionHandle, uint16_t address,
                     uint16_t registerOffset, uint16_t length, uint8_t* buffer, uint16_t* returnedLength,
                     CErrorInfo* errorInfo);
    bool ProcessApwr(CProtocolStackManager* manager, uint32_t psHandle, uintptr_t transactionHandle, uint16_t address,
                     uint16_t registerOffset, uint16_t length, uint8_t* buffer, uint16_t* returnedLength,
                     CErrorInfo* errorInfo);
    bool ProcessFprd(CProtocolStackManager* manager, uint32_t psHandle, uintptr_t transactionHandle, uint16_t address,
                     uint16_t registerOffset, uint16_t length, uint8_t* buffer, uint16_t* returnedLength,
                     CErrorInfo* errorInfo);
    bool ProcessFpwr(CProtocolStackManager* manager, uint32_t psHandle, uintptr_t transactionHandle, uint16_t address,
                     uint16_t registerOffset, uint16_t length, uint8_t* buffer, uint16_t* returnedLength,
                     CErrorInfo* errorInfo);

    // The pre-built commands run with this lock owner and these layer parameters.
    void SetLayerParameterStack(const CLayerParameterStack& stack);
    // The time-out (milliseconds) the pre-built commands run with; CCommandRoot::kNoTimeout takes
    // the protocol stack's.
    void SetTimeout(uint32_t timeout);

    // The next IDX of the class: the counter plus one, raised to 0x80 when below; it is stored.
    static uint8_t NextDatagramIndex(EEtherCatGatewayClass gatewayClass);
    // The IDX an answer carried becomes the counter.
    static void StoreDatagramIndex(EEtherCatGatewayClass gatewayClass, uint8_t index);

    // The station address: the command's layer-3 "StationId" when it carries one (true unless
    // it is 0), else the gateway's setting (true when found and not 0).
    static bool GetStationId(const CGateway& gateway, const CCommandRoot* command, uint16_t* address);
    // The position address: the command's "PositionAddr", else the gateway's; 0 is valid.
    static bool GetPositionAddr(const CGateway& gateway, const CCommandRoot* command, uint16_t* address);
    // The addressing of a register access, first rule that applies: the command's "StationId"
    // (0 included), its "PositionAddr", the gateway's "StationId" when not 0, its
    // "PositionAddr"; false (both flags 0) when none is there.
    static bool SelectAddressing(const CGateway& gateway, const CCommandRoot& command, int* station, int* position,
                                 uint16_t* address);

private:
    bool ProcessDatagram(CCommand_PS_EtherCAT& command, uint8_t commandCode, CProtocolStackManager* manager,
                         uint32_t psHandle, uintptr_t transactionHandle, uint16_t address, uint16_t registerOffset,
                         uint16_t length, uint8_t* buffer, uint16_t* returnedLength, CErrorInfo* errorInfo);

    EEtherCatGatewayClass m_class;
    CCommand_PS_EtherCAT m_aprd{CCommand_PS_EtherCAT::kAprd};
    CCommand_PS_EtherCAT m_apwr{CCommand_PS_EtherCAT::kApwr};
    CCommand_PS_EtherCAT m_fprd{CCommand_PS_EtherCAT::kFprd};
    CCommand_PS_EtherCAT m_fpwr{CCommand_PS_EtherCAT::kFpwr};
};
