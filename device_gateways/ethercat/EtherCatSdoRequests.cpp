/*
 * Builds SDO requests for one object, the checks that decide whether an answer belongs to them,
 * and the count of data bytes an initiate answer brought. A request from ObjectRequest polls for
 * no answer until a response id is set, as ExpectDownloadResponse does.
 */
#include "device_gateways/ethercat/EtherCatSdoRequests.h"

#include <algorithm>

namespace
{
constexpr uint16_t kFixedLength = 10;
}

namespace EtherCatSdoRequests
{
bool SameObject(const SEtherCatSdoRecord& expected, const SEtherCatSdoRecord& answer)
{
    return expected.index == answer.index && expected.subIndex == answer.subIndex;
}

bool SameCommandAndObject(const SEtherCatSdoRecord& expected, const SEtherCatSdoRecord& answer)
{
    return answer.command == expected.command && SameObject(expected, answer);
}

CEtherCatSdoExchange::SRequest ObjectRequest(uint32_t requestId, uint8_t command, uint16_t index, uint8_t subIndex,
                                             uint32_t value)
{
    CEtherCatSdoExchange::SRequest request;
    request.requestId = requestId;
    request.record.command = command;
    request.record.index = index;
    request.record.subIndex = subIndex;
    request.record.value = value;
    request.index = index;
    request.subIndex = subIndex;
    // The object is stored three times: in the telegram, for recognising an abort, and here for
    // the answer check.
    request.expected.index = index;
    request.expected.subIndex = subIndex;
    return request;
}

void ExpectDownloadResponse(CEtherCatSdoExchange::SRequest& request, uint32_t responseId)
{
    request.responseId = responseId;
    request.expected.command = 0x60;
    request.matches = SameCommandAndObject;
}

size_t InitiateUploadCount(const CEtherCatSdoExchange::SResult& result)
{
    // A shorter mailbox counts as 0, since the subtraction would otherwise wrap to a huge size. A
    // length of 30 gives 20 bytes.
    const size_t carried = result.mailbox.length > kFixedLength ? result.mailbox.length - kFixedLength : 0;
    return std::min<size_t>({carried, result.answer.data.size(), CEtherCatSdoExchange::kNormalDataSize});
}

std::vector<uint8_t> InitiateUploadData(const CEtherCatSdoExchange::SResult& result)
{
    return {result.answer.data.begin(),
            result.answer.data.begin() + static_cast<std::ptrdiff_t>(InitiateUploadCount(result))};
}
}
