// CGatewayPStoI: the base of every gateway that carries a protocol-stack command (layer 2) to the
// interface layer (layer 1). It holds what they all share: the frame of ProcessCommand (refusal
// of foreign layers, the IN and OUT trace lines, dispatch), the release of the gateway lock after
// a handler ("KeepLock"), the abort command that only releases the lock, the producer stamp and
// the copy of the settings into a clone.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/error/ErrorInfo.h"
#include "core/gateway/FunctionRef.h"
#include "core/gateway/Gateway.h"

#include <cstdint>
#include <vector>

class CInterfaceManager;
class CLayerManagerBase;

class CGatewayPStoI : public CGateway
{
public:
    CGatewayPStoI();

protected:
    using Handler = CFunctionRef<bool(CCommandRoot& command, CInterfaceManager* interfaceManager)>;

    // The frame of ProcessCommand: false (command untouched) for a missing command, a command of
    // another layer than 2 or a lower-layer object of another layer than 1; otherwise the IN
    // line, the handler for the command (a lower-layer object that is not an interface manager
    // reaches it as none), the OUT line, and the handler's answer. Only the outermost frame of a
    // command writes the two lines.
    int RunCommandFrame(CCommandRoot* command, CLayerManagerBase* lowerLayer, const char* callerText,
                        Handler handler);
    // The stacks' abort command: releases the owner's hold of the gateway lock and succeeds.
    bool AbortProtocol(CCommandRoot* command);
    // After a handler: releases the gateway lock unless the command asks to keep it.
    void ReleaseLock(CCommandRoot& command, uint8_t keepLock);

    // The stamp of a transport-bound leaf: layer 2 and the leaf's producer name.
    void StampProducer(const char* producerName);
    // The code with this gateway's stamp into the error info.
    void SetError(uint32_t code, CErrorInfo* errorInfo) const;
    // Whether a failed interface read says that the line has gone (its peer hung up): every
    // further read would fail at once, so waiting on for an answer would only spin.
    static bool IsLineGone(const CErrorInfo& readError)
    {
        return readError.GetErrorCode() == ErrorCode::kPortNotOpen;
    }
    // What a clone takes over: the layer numbers and the settings.
    void CopySettingsTo(CGatewayPStoI& clone) const;

    // Parameter values by index: a buffer parameter whole, a fixed-size one as its type.
    static std::vector<uint8_t> GetInputBytes(const CCommandRoot& command, int index);
    template <class T>
    static T GetInputValue(const CCommandRoot& command, int index)
    {
        T value{};
        command.GetParameterData(index, &value, sizeof(value));
        return value;
    }
    static void SetInputBytes(CCommandRoot& command, int index, const std::vector<uint8_t>& bytes);
    static void SetReturnBytes(CCommandRoot& command, int index, const std::vector<uint8_t>& bytes);
    template <class T>
    static void SetInputValue(CCommandRoot& command, int index, T value)
    {
        command.SetParameterData(index, &value, sizeof(value));
    }
    template <class T>
    static void SetReturnValue(CCommandRoot& command, int index, T value)
    {
        command.SetReturnParameterData(index, &value, sizeof(value));
    }
};
