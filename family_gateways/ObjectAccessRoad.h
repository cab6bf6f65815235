// The object access of every family: the host's GetObject and SetObject as the handlers run them
// (the command's inputs and returns, the bounds on the buffers) around the family's own read or
// write, and the reads and writes of any length that the family bases run through their own DCS
// commands, given as steps. The steps and the family's read and write are kept inline, and the
// buffers are reused between calls, so that a read or write of a few bytes allocates nothing here.
#pragma once

#include "core/gateway/FunctionRef.h"
#include "family_gateways/InlineFunction.h"

#include <cstdint>
#include <vector>

class CCommandRoot;
class CErrorInfo;
class CGateway;

class CObjectAccessRoad
{
public:
    // The family's read of the object into the whole buffer (the count of bytes the device sent out),
    // and the reference to one that GetObject takes for the time of the call (a family's lambda,
    // which need not be copied into a std::function, which allocates for most captures).
    using ReadCall = int(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& buffer, uint32_t* bytesRead,
                         CErrorInfo* errorInfo);
    using Read = CInlineFunction<ReadCall>;
    using ReadRef = CFunctionRef<ReadCall>;
    // The family's write of the data (the count of bytes the device took out).
    using Write = CInlineFunction<int(uint16_t index, uint8_t subIndex, const uint8_t* data, uint32_t length,
                                      uint32_t* bytesWritten, CErrorInfo* errorInfo)>;

    // A family's steps of a write of any length: the expedited write of up to 4 bytes, and for more
    // the initiate step (complete length), one segment (toggle bit, last-segment flag, data, length
    // -> bytes the device took), the end of the transfer for a user abort between segments (true:
    // stop the transfer) and its end after a count the device answered wrongly.
    struct SAnySizeWrite
    {
        // A DCS manager to run the steps on.
        bool ready = false;
        uint32_t maxSegment = 0;
        CInlineFunction<int(const uint8_t* data, uint32_t length, CErrorInfo* errorInfo)> expedited;
        CInlineFunction<int(uint32_t length, CErrorInfo* errorInfo)> initiate;
        CInlineFunction<int(uint8_t toggle, bool last, const uint8_t* data, uint32_t length, uint32_t* accepted,
                            CErrorInfo* errorInfo)>
            segment;
        CInlineFunction<bool()> abortForUser;
        CInlineFunction<void()> abortBadCount;
    };

    // A family's steps of a read of any length: the expedited read of up to 4 bytes, the count it
    // reports of the answer, whether the code of a refused expedited read asks for the segmented
    // form, and the segmented form: the family's own, or the one that starts with data, in steps:
    // the initiate step (buffer, room -> first count, complete size or 0), one segment (toggle bit,
    // buffer, room -> last-segment flag, count), the bytes the last answer of each really carried,
    // the abort of the transfer (true when answered) and whether the code of a failed segment
    // already ended the transfer on both sides.
    struct SAnySizeRead
    {
        // A DCS manager to run the steps on.
        bool ready = false;
        CInlineFunction<int(uint8_t* buffer, uint32_t length, CErrorInfo* errorInfo)> expedited;
        CInlineFunction<uint32_t()> expeditedCarried;
        CInlineFunction<bool(uint32_t code)> segmentedInstead;
        CInlineFunction<int(uint8_t* buffer, uint32_t length, uint32_t* bytesRead, CErrorInfo* errorInfo)> segmented;
        CInlineFunction<int(uint8_t* buffer, uint32_t room, uint32_t* first, uint32_t* completeSize,
                            CErrorInfo* errorInfo)>
            initiate;
        CInlineFunction<uint32_t()> initiateCarried;
        CInlineFunction<int(uint8_t toggle, bool* last, uint8_t* buffer, uint32_t room, uint32_t* count,
                            CErrorInfo* errorInfo)>
            segment;
        CInlineFunction<uint32_t()> segmentCarried;
        CInlineFunction<bool()> abort;
        CInlineFunction<bool(uint32_t code)> segmentFailureEnded;
    };

    // The first read buffer, and the factor it grows by while the device fills it.
    static constexpr uint32_t kFirstReadCapacity = 64 * 1024;
    static constexpr uint32_t kReadGrowth = 8;
    // The longest write a host may ask for.
    static constexpr uint32_t kMaxWriteLength = 16 * 1024 * 1024;

    // GetObject (index, subindex, count -> data, bytes read). A count up to the first capacity is the
    // size of the data, zeros after the bytes read; a larger one is only an upper bound: the buffer
    // starts at the first capacity and grows only while the device fills it, and the data are the
    // bytes read.
    static int GetObject(const CGateway& gateway, CCommandRoot& command, ReadRef read);
    // The Read of a family base whose ReadObject takes the device's address first (the DCS route,
    // a node), then index, subindex, buffer, length, out count and error info.
    template <class TGateway, class... TAddress>
    static auto ReadObjectOf(TGateway& gateway, TAddress... address)
    {
        return [&gateway, address...](uint16_t index, uint8_t subIndex, std::vector<uint8_t>& buffer,
                                      uint32_t* bytesRead, CErrorInfo* errorInfo) {
            return gateway.ReadObject(address..., index, subIndex, buffer.data(), static_cast<uint32_t>(buffer.size()),
                                      bytesRead, errorInfo);
        };
    }

    // Reads into `length` bytes of the buffer through the steps: expedited up to 4 bytes (the count
    // is the bytes the answer carried, the rest of the buffer zero), segmented beyond or when the
    // device asks for it; a gateway mode other than 0 refuses the segmented form (0x1000000D).
    static int ReadAnySize(const CGateway& gateway, const SAnySizeRead& steps, void* buffer, uint32_t length,
                           uint32_t* bytesRead, CErrorInfo* errorInfo);
    // The segmented read alone. It stops at the last segment, at the complete size or with a full
    // buffer; a count beyond the data an answer carried fails with 0x51000001, first data beyond the
    // buffer are cut; a transfer the device did not end is aborted.
    static int ReadSegmented(const CGateway& gateway, const SAnySizeRead& steps, void* buffer, uint32_t length,
                             uint32_t* bytesRead, CErrorInfo* errorInfo);

    // Writes `length` bytes through the steps: expedited up to 4 bytes, in segments beyond, none
    // longer than the largest segment nor than what the device took of the one before. A device
    // that takes nothing or more than offered ends the transfer with 0x51000001; a gateway mode
    // other than 0 refuses to start (0x1000000D) and stops between segments once the transfer is
    // ended. The count out is what the device took.
    static int WriteAnySize(const CGateway& gateway, const SAnySizeWrite& steps, const void* data, uint32_t length,
                            uint32_t* bytesWritten, CErrorInfo* errorInfo);

    // SetObject (index, subindex, data, count -> bytes written). A count of 0 or above the longest
    // write fails with 0x1000000C before any copy; a shorter data parameter leaves zeros.
    static int SetObject(const CGateway& gateway, CCommandRoot& command, const Write& write);
};
