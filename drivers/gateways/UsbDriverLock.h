// The USB driver lock: one process-wide lock that every USB driver gateway (FTDI bridge, HID,
// SPI bridge, CDC) holds around each call into its driver, so that at most one USB driver call
// of the process runs at a time.
#pragma once

#include "core/platform/DvxCriticalSection.h"

CDvxCriticalSection& GetUsbDriverLock();
