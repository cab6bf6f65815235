// CSearchCommunicationWholeCanIdRangeThread: the worker of the node-id search. It applies the
// candidates as the communication search's worker does; on a "CANopen" candidate it runs the test
// command at each node id from 1 to 127 (the node id as the command's layer-3 "NodeId"), on
// another candidate once with the command's own layer settings. A try counts only when the device
// at that node then reads back the handle's device name. The handle found gets the node id as
// its "NodeId"; nothing found reopens the setting in force.
#pragma once

#include "api/SearchCommunicationThread.h"
#include "core/command/LayerParameterStack.h"

#include <cstdint>

class CSearchCommunicationWholeCanIdRangeThread : public CSearchCommunicationThread
{
public:
    CSearchCommunicationWholeCanIdRangeThread();
    ~CSearchCommunicationWholeCanIdRangeThread() override;

protected:
    uint32_t Run() override;

private:
    // The test command at the node (its own layer settings for node 0); true when it succeeds
    // and the device at the node names itself as the handle's device.
    bool TestAtNode(uint8_t nodeId, const CLayerParameterStack& ownLayers);
    // Whether the device at the node (node 0: the handle's own) reads back the handle's device
    // name exactly.
    bool IsExpectedDevice(uint8_t nodeId);
};
