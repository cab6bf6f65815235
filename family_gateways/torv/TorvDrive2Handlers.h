// CTorvDrive2Handlers: the Drive 2 table that the Torv and Vinto Drive 2 gateways (and the Drive 3,
// Controller and Axis gateways built on them) run in front of their family's drive table:
// position compare, the interpolated position mode buffer and the master-encoder and
// step/direction input (19 ids).
#pragma once

#include "family_gateways/torv/TorvDriveHandlers.h"

#include <cstdint>
#include <span>

class CCommandRoot;

class CTorvDrive2Handlers
{
public:
    // Takes the gateway lock for the command's owner, runs the row of its id and releases the lock
    // before it answers; an id without a row answers 0 and leaves the command Idle. 0 as well
    // without a command or when the lock is not obtained.
    static int Dispatch(CGatewayKMXtoTorvFamily& gateway, CCommandRoot* command, const SDcsRoute& route);
    // The same for the row of any drive table that findRow gives for the command's id.
    static int DispatchRow(CGatewayKMXtoTorvFamily& gateway, CCommandRoot* command, const SDcsRoute& route,
                           const CTorvDriveHandlers::SRow* (*findRow)(uint32_t commandId));

    // The table, in ascending id order, and the row of an id (null for none).
    static std::span<const CTorvDriveHandlers::SRow> Rows();
    static const CTorvDriveHandlers::SRow* FindRow(uint32_t commandId);

    // Position compare: the configuration word 0x207A:1 packs operationalMode (bits 1-2),
    // intervalMode (bits 3-4) and directionDependency (bits 5-6); bit 0 enables it.
    static int SetPositionCompareParameter(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                           const SDcsRoute& route);
    static int GetPositionCompareParameter(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                           const SDcsRoute& route);
    // Function code 1 to the output, its polarity bit and its mask bit (bit 1 of 0x2078:3 and :2).
    static int ActivatePositionCompare(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                       const SDcsRoute& route);
    // Releases the output (15, else 14 down to 0), then clears bit 1 of the mask word 0x2078:2.
    static int DeactivatePositionCompare(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                         const SDcsRoute& route);
    static int EnablePositionCompare(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                     const SDcsRoute& route);
    static int DisablePositionCompare(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                      const SDcsRoute& route);
    // The 8-byte PVT record (position, low 24 bits of velocity, time) to 0x20C1:0.
    static int AddPvtValueToIpmBuffer(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                      const SDcsRoute& route);
    // The IPM status word 0x20C4:1 split into its nine flags.
    static int GetIpmStatus(CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command, const SDcsRoute& route);
};
