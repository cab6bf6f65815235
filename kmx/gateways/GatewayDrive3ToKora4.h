// CGatewayDrive3ToKora4: the "DRIVE 3" gateway of a Kora4 device, the first translator a host
// request meets. Its own level serves the EtherCAT commands (ESC registers, the EtherCAT state
// machine, application-layer status, SII identity words); every other command goes down the
// chain to the Drive 2 and Drive levels. It is the base of the Quel, Controller and Axis gateways.
#pragma once

#include "family_gateways/kora4/GatewayDrive2ToKora4.h"

#include <cstdint>
#include <memory>

class CCommandRoot;
class CDeviceCommandSetManager;
class CLayerManagerBase;

class CGatewayDrive3ToKora4 : public CGatewayDrive2ToKora4
{
public:
    // The Drive 2 gateway, then the producer (layer 4, "GatewayDrive3ToKora4").
    CGatewayDrive3ToKora4();

    std::unique_ptr<CGateway> Clone() const override;
    // The Drive 3 level's trace lines around its own dispatcher and, for a command still Idle,
    // the Drive 2 and Drive levels. A command of another layer, or a lower layer other than 3,
    // answers 0 without a trace line.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;
    // The vendor id of the whole chain ("readVendorId" and the Drive level's "ReadVendorId"):
    // SII EEPROM word 0x08 over "EtherCAT-CoE"; over any other stack the Drive gateway's read
    // of object 0x1018 sub 1.
    int ReadVendorId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                     uintptr_t transactionHandle) override;

    // The EtherCat commands of the Drive 3 level, under the gateway lock; any other id gives 0
    // and leaves the command Idle without taking the lock. 0 as well when the lock is not obtained.
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    // The handlers (KMX command, DCS manager, DCS handle, transaction handle): each calls
    // SetResult once with the outcome of its DCS work and then sets its return values, also
    // after a failure.
    // "length" bytes of ESC register "ado"; bytes the device did not deliver stay zero.
    int ReadEscRegister(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);
    // "length" bytes to register "ado": "data", cut or filled with zeros to that length.
    int WriteEscRegister(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                         uintptr_t transactionHandle);
    // The ten inputs to the DCS "Init ESM"; "errorCode" stays 0.
    int InitEsm(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                uintptr_t transactionHandle);
    // "state" to the DCS "Change ESM State"; "errorCode" stays 0.
    int ChangeEsmState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                       uintptr_t transactionHandle);
    // The state of the DCS "Get ESM State" and the code of its error; without a DCS manager the
    // command fails without an error code.
    int GetEsmState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                    uintptr_t transactionHandle);

private:
    // The two bytes of an application-layer register (0x0130 status, 0x0134 status code); a read
    // that delivers another count fails with 0x10000001.
    int ReadApplicationLayerRegister(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                     uintptr_t transactionHandle, uint16_t address);
    // size bytes of the SII EEPROM from the word address as return value 0. Only over
    // "EtherCAT-CoE"; on any other stack, or when the stack's name cannot be read, the command
    // fails without an error code and answers 0.
    int ReadSiiValue(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                     uintptr_t transactionHandle, uint32_t wordAddress, uint32_t size);
};
