// CGatewayChainLevel: one level of a KMX gateway chain (the Drive 3, Drive 2 and Drive levels of
// a device family's gateway). A level writes its trace lines under its own class name around the
// command, runs its own mapping and, while the command is still Idle, hands it to the level
// below. Every level reads the trace flag afresh and the outermost one clears it, so only the
// outermost level's "IN" and "OUT" lines appear.
#pragma once

#include "core/command/CommandRoot.h"
#include "kmx/gateways/GatewayKMXtoDCS.h"

class CGatewayChainLevel
{
public:
    // ownLevel and lowerLevel are callables answering an int (a level without a mapping of its
    // own passes one that answers 0). The answer is that of the last one run: the own mapping's
    // when it served the command, else the lower level's.
    template <class TOwnLevel, class TLowerLevel>
    static int Serve(CCommandRoot& command, const char* className, TOwnLevel&& ownLevel, TLowerLevel&& lowerLevel)
    {
        const int traceFlag = command.GetTraceFlag();
        CGatewayKMXtoDCS::TraceCommandBegin(&command, traceFlag, className);
        int result = ownLevel();
        if (command.GetStatus() == CommandStatus::Idle)
        {
            result = lowerLevel();
        }
        CGatewayKMXtoDCS::TraceCommandEnd(&command, traceFlag, className);
        return result;
    }
};
