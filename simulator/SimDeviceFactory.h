// The device families the simulator knows, by the name that a configuration file's "Family" line
// gives: each family is the code of its behaviours over the objects of the file, the serial wires
// it speaks and its command set on each.
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimCanSdoClient.h"
#include "simulator/SimDevice.h"
#include "simulator/SimNetworkNodes.h"
#include "simulator/SimSerialV2Commands.h"

#include <memory>
#include <string>

enum class ESimWire
{
    ZeltoSerialV2,
    ZeltoSerialV1,
    InfoteamSerial
};

// The family's device over the dictionary, or null and the reason when the family is unknown or
// the dictionary lacks what the family's code needs.
std::unique_ptr<CSimDevice> CreateSimDevice(const CStdStr& family, CSimObjectDictionary dictionary, CStdStr& error);

// Whether the family is a controller with nodes on its networks (a model's Node lines).
bool HasSimNetworkNodes(const CStdStr& family);

// The wire of that name the family speaks (its own for an empty name); false and the reason when
// it speaks no such wire.
bool GetSimWire(const CStdStr& family, const std::string& name, ESimWire& wire, CStdStr& error);

// The device side of the family's command set over ZeltoSerialV2 or V1 (the same requests), for a
// device the family made and the nodes of its networks; a gateway device forwards the requests for
// other nodes to the CAN side when it has one.
std::unique_ptr<CSimSerialV2Commands> CreateSimSerialCommands(const CStdStr& family, CSimDevice& device,
                                                              const CSimNetworkNodes& nodes,
                                                              CSimCanSdoClient* canSide = nullptr);
