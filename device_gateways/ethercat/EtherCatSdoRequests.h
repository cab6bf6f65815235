// The SDO requests both EtherCAT gateways build, and the checks that match an answer to them.
#pragma once

#include "device_gateways/ethercat/EtherCatSdoExchange.h"

#include <cstdint>
#include <vector>

namespace EtherCatSdoRequests
{
// The answer names the object the request named.
bool SameObject(const SEtherCatSdoRecord& expected, const SEtherCatSdoRecord& answer);

// The answer names the request's object and carries the expected command byte.
bool SameCommandAndObject(const SEtherCatSdoRecord& expected, const SEtherCatSdoRecord& answer);

// A request for one object whose answer must name that object.
CEtherCatSdoExchange::SRequest ObjectRequest(uint32_t requestId, uint8_t command, uint16_t index, uint8_t subIndex,
                                             uint32_t value);

// The answer that acknowledges a download: command byte 0x60 and the object.
void ExpectDownloadResponse(CEtherCatSdoExchange::SRequest& request, uint32_t responseId);

// The data of a segmented upload's initiate answer: the bytes the mailbox carried after the 10 fixed bytes, never
// more than the answer holds nor the normal data size, whatever size was asked for; and their count.
std::vector<uint8_t> InitiateUploadData(const CEtherCatSdoExchange::SResult& result);
size_t InitiateUploadCount(const CEtherCatSdoExchange::SResult& result);
}
