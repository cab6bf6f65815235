// CGatewayKMXtoDCS: the base of every gateway that carries out a KMX command (layer 4) through
// device command set commands (layer 3). It owns the data recorder's channel objects, writes the
// "IN" and "OUT" trace lines around a command, and lets the manager ask a gateway to write a
// device setting only when the device holds another value.
#pragma once

#include "core/gateway/Gateway.h"
#include "core/gateway/RecorderChannelObjects.h"

#include <cstdint>
#include <memory>
#include <new>

class CDeviceCommandSetManager;

class CGatewayKMXtoDCS : public CGateway
{
public:
    CGatewayKMXtoDCS();
    ~CGatewayKMXtoDCS() override;

    // A bare KMX gateway serves no command: 0, the command stays idle.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;

    // Writes the value to the device when it holds another one; the base writes nothing and
    // answers 0.
    virtual int WriteIfDifferent(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                                 uint32_t value);

    // Replaces the recorder channel objects by channelCount inactive channels.
    void CreateRecorderChannels(uint16_t channelCount);
    // Null until CreateRecorderChannels.
    CRecorderChannelObjects* GetRecorderChannelObjects() const { return m_recorderChannels.get(); }

    // The begin line of a command at message type "Info", level "KMX", when the trace flag read
    // before the call is set; it then clears the command's flag so that inner levels of one
    // gateway chain stay silent. False only for a null command.
    static bool TraceCommandBegin(CCommandRoot* command, int traceFlag, const char* className);
    // The end line, written with the flag read before the matching TraceCommandBegin; it sets the
    // command's flag again. True when a line was written.
    static bool TraceCommandEnd(CCommandRoot* command, int traceFlag, const char* className);

protected:
    // Whether the command and the lower layer belong to this gateway's upper and lower layer; a
    // missing command or lower layer passes.
    bool IsAccepted(const CCommandRoot* command, const CLayerManagerBase* lowerLayer) const;

    // Replaces the producer of the error stamp by one of layer 4 with the name; false without an
    // error stamp.
    bool StampProducer(const char* producerName);

    // A new gateway of the class made by its constructor, with this gateway's layer numbers and
    // a copy of its settings; null when it cannot be made. Pre-built commands, history,
    // recorder channels and lock are the new gateway's own.
    template <class TGateway>
    std::unique_ptr<CGateway> CloneAs() const
    {
        std::unique_ptr<TGateway> clone(new (std::nothrow) TGateway());
        if (clone)
        {
            clone->m_upperLayer = m_upperLayer;
            clone->m_lowerLayer = m_lowerLayer;
            if (m_parameterSet && clone->m_parameterSet)
            {
                clone->m_parameterSet->Assign(*m_parameterSet);
            }
        }
        return clone;
    }

private:
    std::unique_ptr<CRecorderChannelObjects> m_recorderChannels;
};
