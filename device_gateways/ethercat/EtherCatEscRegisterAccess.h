// The command side of an ESC register read or write: the buffer that goes out, the datagram that carries it and
// what the command hands back.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/error/ErrorInfo.h"

#include <cstdint>
#include <vector>

namespace EtherCatEscRegisterAccess
{
// The bytes of the access: for a write the command's data, cut or filled with zeros to length; for a read a
// filler the answer overwrites.
std::vector<uint8_t> Buffer(const CCommandRoot& command, uint16_t length, bool write);

// The datagram command: by station address when a station is named, else by position.
uint8_t DatagramCode(bool byStation, bool write);

// The command's result; a failed access hands back no length and no bytes, since what the buffer holds then went out.
void ReturnResult(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo, uint16_t answered,
                  const std::vector<uint8_t>& buffer, bool write);
}
