// CCommand_KMX_CanOpen: the commands of the KMX command set 0x1, CanOpen (object dictionary
// access, store and restore, raw CAN frames, NMT and LSS), defined by id from the group's table.
#pragma once

#include "core/command/Command_KMX.h"

#include <cstdint>
#include <initializer_list>

class CCommand_KMX_CanOpen : public CCommand_KMX
{
public:
    // The parameters of "GetObject" and "SetObject", with their initial values; the object
    // commands of the Parameter set have the same ones.
    static constexpr std::initializer_list<SParameterDefinition> kGetObjectParameters = {
        {0, "objectIndex", ParameterType::UInt16},
        {1, "objectSubIndex", ParameterType::UInt8},
        {2, "nbOfBytesToRead", ParameterType::UInt32},
    };
    static constexpr std::initializer_list<SParameterDefinition> kGetObjectReturnParameters = {
        {0, "data", ParameterType::Void},
        {1, "nbOfBytesRead", ParameterType::UInt32},
    };
    static constexpr std::initializer_list<SParameterDefinition> kSetObjectParameters = {
        {0, "objectIndex", ParameterType::UInt16},
        {1, "objectSubIndex", ParameterType::UInt8},
        {2, "data", ParameterType::Void},
        {3, "nbOfBytesToWrite", ParameterType::UInt32},
    };
    static constexpr std::initializer_list<SParameterDefinition> kSetObjectReturnParameters = {
        {0, "nbOfBytesWritten", ParameterType::UInt32},
    };

    explicit CCommand_KMX_CanOpen(uint32_t commandId);

    // Resets the command, gives it layer 4 and the definition of the id; false for an id that the
    // group does not know (the command stays empty, with layer 4).
    bool InitCommand(uint32_t commandId);
};
