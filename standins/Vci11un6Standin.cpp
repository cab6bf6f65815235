// The stand-in IXXAT VCI 2 library (README.md): the entry points that the VCI 2 driver handle
// looks up, over the "vci2" adapters of the stand-in adapter file. A board is prepared by its type
// (the adapter's description) and its index (the adapter's position among the "vci2" adapters);
// each started controller is one client of the simulated CAN bus.

#include "drivers/handles/Vci2Api.h"
#include "standins/CanStandinAdapters.h"
#include "standins/CanStandinChannel.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Keeps prepared boards, their controllers and their queues in one state, and each entry point
// locks its mutex for the whole call. A caller prepares a board, initializes a controller,
// configures its queues and starts it; only the start connects the controller to the simulated
// bus. Transmit and read calls name a queue, which leads back to its controller and so to the
// connection. Resetting a controller drops the connection but leaves its setup, while cancelling
// the board removes everything that belongs to it.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Vci2;

namespace
{
// Zero means failure only where a call returns a plain result. Calls for which zero is a valid
// answer, such as board number 0 or an empty queue, return -1 instead.
constexpr int kFailed = 0;

// The hub is present only between VCI_StartCan and VCI_ResetCan. The initialized mark outlives a
// reset, so a controller can be started again without another VCI_InitCan.
struct SController
{
    bool initialized = false;
    uint16_t transmitQueue = 0;
    uint16_t receiveQueue = 0;
    std::unique_ptr<CCanStandinChannel> hub;
};

struct SBoard
{
    SCanStandinAdapter adapter;
    std::map<uint8_t, SController> controllers;
};

// The way back from a queue number to its controller, since the transmit and read calls name only
// a board and a queue.
struct SQueue
{
    int16_t board = -1;
    uint8_t can = 0;
};

// The helpers that take this state do not lock it themselves: the caller must hold the mutex, and
// a pointer they return is meant for use under that same lock. The mutex is not recursive, so they
// must not lock it again.
struct SState
{
    std::mutex mutex;
    int16_t nextBoard = 0;
    uint16_t nextQueue = 1;
    std::map<int16_t, SBoard> boards;
    std::map<uint16_t, SQueue> queues;
};

SState& State()
{
    static SState state;
    return state;
}

SBoard* FindBoard(SState& state, int16_t board)
{
    const auto found = state.boards.find(board);
    return found == state.boards.end() ? nullptr : &found->second;
}

SController* FindController(SState& state, int16_t board, uint8_t can)
{
    SBoard* found = FindBoard(state, board);
    if (found == nullptr || can >= found->adapter.channels)
    {
        return nullptr;
    }
    // The controller's entry is created on first use, which is why the channel check has to come
    // before it. A board with 2 channels accepts 0 and 1; number 2 gives null and leaves no entry.
    return &found->controllers[can];
}

// The hub of the started controller that owns the queue of the board.
CCanStandinChannel* FindQueueHub(SState& state, int16_t board, uint16_t queue)
{
    const auto found = state.queues.find(queue);
    // Queue numbers are unique across the boards, yet the board must match too, so that a queue
    // cannot be used through another board's number.
    if (found == state.queues.end() || found->second.board != board)
    {
        return nullptr;
    }
    SController* controller = FindController(state, board, found->second.can);
    return controller != nullptr ? controller->hub.get() : nullptr;
}

std::string Describe(SState& state, int16_t board, uint8_t can)
{
    const SBoard* found = FindBoard(state, board);
    return (found != nullptr ? found->adapter.description : std::string("?")) + " CAN" + std::to_string(can);
}

std::string Hex(uint8_t value)
{
    char text[8];
    // Two digits with leading zero keep the recorded bus timing uniform: 0 becomes "0x00" and 28
    // becomes "0x1C". The text takes five bytes with its terminator.
    std::snprintf(text, sizeof(text), "0x%.2X", value);
    return text;
}

int Send(int16_t board, uint16_t queue, uint32_t identifier, uint8_t length, bool remote, const void* data)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    CCanStandinChannel* hub = FindQueueHub(state, board, queue);
    // The highest 11-bit identifier is 0x7FF = 2047; anything above is refused, not shortened. The
    // length check also bounds the copy of the data below.
    if (hub == nullptr || length > 8 || identifier > 0x7FF)
    {
        return kFailed;
    }
    SCanStandinFrame frame;
    frame.identifier = identifier;
    frame.remote = remote;
    // A remote request carries the length it asks for but no data, so the length is set for both
    // kinds of frame.
    frame.dlc = length;
    if (!remote && data != nullptr)
    {
        std::memcpy(frame.data, data, length);
    }
    return hub->Send(frame) ? kOk : kFailed;
}
} // namespace

STANDIN_EXPORT int VCI2_PrepareBoard(const char* boardType, uint16_t boardIndex, const char*, uint8_t, void*, void*,
                                     void*)
{
    const std::vector<SCanStandinAdapter> adapters = ReadCanStandinAdapters("vci2");
    // Index and type must both fit: the index picks the adapter, and its description must equal
    // the type exactly. The index is checked first, as it is used to reach the description.
    if (boardType == nullptr || boardIndex >= adapters.size() || adapters[boardIndex].description != boardType)
    {
        return -1;
    }
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const int16_t board = state.nextBoard++;
    // The board keeps a copy of the adapter, so later calls do not depend on the adapter list.
    // Preparing the same adapter twice gives two independent boards.
    state.boards[board].adapter = adapters[boardIndex];
    RecordCanStandinCall("VCI2_PrepareBoard " + adapters[boardIndex].description);
    return board;
}

STANDIN_EXPORT int VCI_CancelBoard(int16_t board)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (FindBoard(state, board) == nullptr)
    {
        return kFailed;
    }
    RecordCanStandinCall("VCI_CancelBoard " + state.boards[board].adapter.description);
    // The queues lie in a map of their own and would outlast the board, so they are removed here.
    // Erasing the board then destroys its controllers together with their connections.
    std::erase_if(state.queues, [board](const auto& queue) { return queue.second.board == board; });
    state.boards.erase(board);
    return kOk;
}

STANDIN_EXPORT int VCI_ReadBoardInfo(int16_t board, void* information)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const SBoard* found = FindBoard(state, board);
    if (found == nullptr || information == nullptr)
    {
        return kFailed;
    }
    uint8_t bytes[kBoardInfoSize] = {};
    // The number of controllers is the only field filled in; the rest of the record is returned as
    // zeros.
    bytes[kBoardInfoControllersOffset] = static_cast<uint8_t>(found->adapter.channels);
    std::memcpy(information, bytes, kBoardInfoSize);
    return kOk;
}

STANDIN_EXPORT int VCI_InitCan(int16_t board, uint8_t can, uint8_t btr0, uint8_t btr1, uint8_t mode)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    SController* controller = FindController(state, board, can);
    if (controller == nullptr)
    {
        return kFailed;
    }
    // The timing and the mode are only recorded, not applied. What matters later is this mark,
    // without which VCI_StartCan refuses the controller.
    controller->initialized = true;
    RecordCanStandinCall("VCI_InitCan " + Describe(state, board, can) + " " + std::to_string(mode) + " " + Hex(btr0) +
                         " " + Hex(btr1));
    return kOk;
}

STANDIN_EXPORT int VCI_SetAccMask(int16_t board, uint8_t can, uint32_t, uint32_t)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The mask and code are ignored, so a successful call does not narrow down what VCI_ReadQueObj
    // delivers.
    return FindController(state, board, can) != nullptr ? kOk : kFailed;
}

STANDIN_EXPORT int VCI_ConfigQueue(int16_t board, uint8_t can, uint8_t kind, uint16_t size, uint16_t, uint16_t,
                                   uint16_t, uint16_t* queue)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    SController* controller = FindController(state, board, can);
    if (controller == nullptr || queue == nullptr || size == 0 || (kind != kTransmitQueue && kind != kReceiveQueue))
    {
        return kFailed;
    }
    *queue = state.nextQueue++;
    // The queue is tied to the controller, not to a connection, so it can be configured before the
    // start and stays valid across a reset and a new start.
    state.queues[*queue] = SQueue{board, can};
    (kind == kTransmitQueue ? controller->transmitQueue : controller->receiveQueue) = *queue;
    return kOk;
}

STANDIN_EXPORT int VCI_AssignRxQueObj(int16_t board, uint16_t queue, uint8_t, uint32_t, uint32_t)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.queues.find(queue);
    // Checks only that the queue belongs to the board. The identifiers given are not stored, so
    // they do not filter the frames read later.
    return found != state.queues.end() && found->second.board == board ? kOk : kFailed;
}

STANDIN_EXPORT int VCI_StartCan(int16_t board, uint8_t can)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    SController* controller = FindController(state, board, can);
    if (controller == nullptr || !controller->initialized)
    {
        return kFailed;
    }
    // Starting a running controller succeeds and keeps its connection. A failed connect leaves the
    // hub null, so the start can be tried again.
    if (controller->hub == nullptr)
    {
        auto hub = std::make_unique<CCanStandinChannel>();
        if (!hub->Connect())
        {
            return kFailed;
        }
        controller->hub = std::move(hub);
    }
    return kOk;
}

STANDIN_EXPORT int VCI_ResetCan(int16_t board, uint8_t can)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    SController* controller = FindController(state, board, can);
    if (controller == nullptr)
    {
        return kFailed;
    }
    RecordCanStandinCall("VCI_ResetCan " + Describe(state, board, can));
    // The queues stay configured, but calls through them fail until the next start, because they
    // no longer lead to a hub.
    controller->hub.reset();
    return kOk;
}

STANDIN_EXPORT int VCI_ReadCanStatus(int16_t board, uint8_t can, void* status)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (FindController(state, board, can) == nullptr || status == nullptr)
    {
        return kFailed;
    }
    std::memset(status, 0, kCanStatusSize);
    return kOk;
}

STANDIN_EXPORT int VCI_ReadQueStatus(int16_t board, uint16_t queue)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    CCanStandinChannel* hub = FindQueueHub(state, board, queue);
    // Passes on the hub's own number. Frames with 29-bit identifiers are not sorted out here, so
    // it need not equal the number of objects that VCI_ReadQueObj then returns.
    return hub != nullptr ? static_cast<int>(hub->Poll()) : -1;
}

// Up to count waiting objects of the queue; the frames with 29-bit identifiers do not pass a
// controller in standard mode and are dropped.
STANDIN_EXPORT int VCI_ReadQueObj(int16_t board, uint16_t queue, uint16_t count, void* objects)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    CCanStandinChannel* hub = FindQueueHub(state, board, queue);
    if (hub == nullptr || objects == nullptr)
    {
        return -1;
    }
    auto* bytes = static_cast<uint8_t*>(objects);
    int read = 0;
    SCanStandinFrame frame;
    // The limit is tested before receiving, so no frame is taken from the hub once the caller's
    // buffer is full. The buffer must have room for count objects.
    while (read < count && hub->Receive(0, frame))
    {
        if (frame.extended)
        {
            // The dropped frame does not raise the count, so the objects stay without gaps. With a
            // standard, an extended and a standard frame waiting and a count of 2, the third frame
            // becomes the second object.
            continue;
        }
        uint8_t* object = bytes + static_cast<size_t>(read) * kObjectSize;
        std::memset(object, 0, kObjectSize);
        std::memcpy(object + kObjectIdentifierOffset, &frame.identifier, 4);
        // Length and remote mark share one byte: the length is taken as it is and the mark is
        // added as a flag.
        object[kObjectInfoOffset] = static_cast<uint8_t>(frame.dlc | (frame.remote ? kInfoRemote : 0));
        std::memcpy(object + kObjectDataOffset, frame.data, 8);
        ++read;
    }
    return read;
}

STANDIN_EXPORT int VCI_TransmitObj(int16_t board, uint16_t queue, uint32_t identifier, uint8_t length, const void* data)
{
    // Null data is refused here, even with length 0, because Send accepts null for the sake of
    // remote requests.
    return data != nullptr ? Send(board, queue, identifier, length, false, data) : kFailed;
}

STANDIN_EXPORT int VCI_RequestObj(int16_t board, uint16_t queue, uint32_t identifier, uint8_t length)
{
    return Send(board, queue, identifier, length, true, nullptr);
}

// Looked up by the handle but never called.
STANDIN_EXPORT int VCI_ReadBoardStatus()
{
    return kFailed;
}

STANDIN_EXPORT int VCI_ResetBoard()
{
    return kFailed;
}
