// One segmented transfer of an object on a device's side, as every command set runs it: an upload
// hands the value out piece by piece, a download gathers the size announced and writes the object
// with its last piece (or, forwarded, passes each piece on at once). Where the command set has a toggle bit, the first segment carries 0 and the
// next ones alternate.
#pragma once

#include "simulator/SimDevice.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CSimSegmentedTransfer
{
public:
    // Ends a transfer left open.
    void End();
    bool IsUpload() const { return m_kind == EKind::Upload; }
    bool IsDownload() const { return m_kind == EKind::Download; }

    // An upload of the value after the first sent bytes (which went with the initiating answer);
    // none when nothing remains.
    void StartUpload(std::vector<uint8_t> value, uint32_t sent);
    // The next piece of at most maxSize bytes; last when it ends the value, and the transfer.
    std::vector<uint8_t> NextPiece(uint32_t maxSize, bool& last);

    // A download of size bytes to the object of the device.
    void StartDownload(CSimDevice& device, uint16_t index, uint8_t subIndex, uint32_t size);
    // A download that passes each piece on as it comes (to a node on the CAN side, which checks
    // the size it was announced); the forward answers 0 or the code that has ended the download.
    void StartDownload(std::function<uint32_t(const uint8_t* bytes, size_t count, bool last)> forward);
    // Adds a piece; with the last one the object is written. 0, or the code that has ended the
    // transfer: the device's refusal of the piece, more bytes than announced 0x06070012, fewer at the last piece 0x06070013, or the
    // write's own code. A forwarded download answers what its forward answers.
    uint32_t AddPiece(const uint8_t* bytes, size_t count, bool last);

    // 0 for a segment request that fits the transfer, which is then due the other toggle bit next;
    // else the code that refuses it: 0x0FFFFFFD for a request shorter than its fields, 0x05040001
    // without an open transfer of its direction, 0x05030000 for the toggle bit not due.
    uint32_t CheckSegment(bool upload, bool complete, bool toggle);

private:
    enum class EKind
    {
        None,
        Upload,
        Download
    };

    EKind m_kind = EKind::None;
    // Download: writes the object, or passes each piece on.
    std::function<uint32_t(const std::vector<uint8_t>&)> m_write;
    std::function<uint32_t(const uint8_t*, size_t, bool)> m_forward;
    // Download to a device: tells the device of each piece by its number from 1.
    std::function<uint32_t(uint32_t)> m_piece;
    uint32_t m_pieces = 0;
    // Upload: the whole value; download: the bytes received so far.
    std::vector<uint8_t> m_buffer;
    // Upload: the bytes handed out so far; download: the size announced.
    uint32_t m_position = 0;
    bool m_toggle = false;
};
