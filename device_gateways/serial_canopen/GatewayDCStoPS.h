// CGatewayDCStoPS: the base of every gateway that carries out device commands (layer 3) with
// protocol-stack commands (layer 2), one class per pair of device family and protocol stack. It
// owns the protocol-stack commands the gateway builds in advance, hands each device command's
// layer parameter stack (without its leading device-layer set) and lock owner down to them, finds
// the node id of a command, writes the IN and OUT trace lines and ends a segmented transfer in the
// protocol stack layer with the gateway's abort command.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/command/Command_PS.h"
#include "core/command/HandedDownStack.h"
#include "core/command/SettingLookup.h"
#include "core/error/ErrorInfo.h"
#include "core/gateway/Gateway.h"

#include <cstdint>
#include <memory>
#include <vector>

class CLayerManagerBase;

class CGatewayDCStoPS : public CGateway
{
public:
    // Upper layer 3, lower layer 2.
    CGatewayDCStoPS();
    ~CGatewayDCStoPS() override;

    // The base has no clone and handles no command.
    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    // Gives every pre-built protocol-stack command a copy of the command's layer parameter
    // stack without a leading layer-3 set, with the command's lock owner (again only when it
    // changed); false without a command.
    int SetLayerParameterStack(CCommandRoot* command) override;

    // Runs the abort command, with which the protocol stack releases the locks that the
    // transfer's keep-lock commands left held; false without one or without a manager.
    bool AbortProtocol(CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle, uintptr_t transactionHandle);
    // The one-byte layer-3 "NodeId" of the command, else the gateway's own setting "NodeId";
    // false when neither has a value, or when it is 255 (the value is written all the same).
    bool GetNodeId(CCommandRoot* command, uint8_t& nodeId) const;
    // That value as it stands; false when neither has one.
    bool FindNodeId(const CCommandRoot* command, uint8_t& value) const;

protected:
    // Takes over a pre-built protocol-stack command and answers it.
    template <class TCommand>
    TCommand* AddProtocolCommand(std::unique_ptr<TCommand> command)
    {
        TCommand* added = command.get();
        m_protocolCommands.push_back(std::move(command));
        // The new command holds no settings yet.
        m_handedDown.Invalidate();
        return added;
    }
    void SetAbortCommand(CCommand_PS* abortCommand) { m_abortCommand = abortCommand; }
    // The command's layer parameter stack without a leading layer-3 set, with its lock owner;
    // false without a command or stack.
    static bool GetHandedDownStack(const CCommandRoot* command, CLayerParameterStack& handedDown);

    // Stamps layer 3 and the producer name; false without an error stamp.
    bool StampProducer(const char* producerName);
    // The error with the gateway's producer.
    void SetGatewayError(uint32_t code, CErrorInfo& errorInfo) const;

    // A command of the upper layer and, when one is given, a manager of the lower layer.
    bool IsAccepted(const CCommandRoot* command, const CLayerManagerBase* lowerLayer) const;
    // The command's trace text, marked IN or OUT, as an Info line of the device layer with the
    // class name as caller text.
    static void TraceCommand(const CCommandRoot& command, const char* className, int isOut);

    // A new gateway of the class with this gateway's layer numbers and settings.
    template <class TGateway>
    std::unique_ptr<CGateway> CloneAs() const
    {
        auto copy = std::make_unique<TGateway>();
        copy->m_upperLayer = m_upperLayer;
        copy->m_lowerLayer = m_lowerLayer;
        if (m_parameterSet && copy->m_parameterSet)
        {
            copy->m_parameterSet->Assign(*m_parameterSet);
        }
        return copy;
    }

private:
    std::vector<std::unique_ptr<CCommand_PS>> m_protocolCommands;
    CHandedDownStack m_handedDown{Layer::Device};
    // "NodeId", read on every request.
    CSettingLookup m_nodeIdSetting{"NodeId"};
    CCommand_PS* m_abortCommand = nullptr;
};
