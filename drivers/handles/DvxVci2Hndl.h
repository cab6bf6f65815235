// The IXXAT VCI 2 driver handle: the bottom of the CAN route of IXXAT boards behind the older VCI 2
// library "libVci11un6.so". It lists the boards configured in the machine side of the settings
// store (HKLM\SOFTWARE\IXXAT\HW) as CVci2DeviceInfo records with their controllers (CAN0, CAN1,
// ...), prepares a board, configures one controller in standard mode (11-bit identifiers) with a
// transmit and a receive queue of 100 objects, moves frames and drains the receive queue. Every
// operation answers true or false and leaves the cause of a failure in the error number; its owner,
// the VCI 2 gateway, serialises the calls. The prepared board is shared by the handles of a gateway
// and its clones (ShareBoard), so that it is cancelled once for all; the controller and queues of
// a port belong to the handle that opened it.
// CDvxVci2HndlDef is the interface, CDvxVci2HndlBase the implementation and CDvxVci2Hndl the
// handle that the gateway embeds.
#pragma once

#include "core/text/StdStr.h"
#include "drivers/handles/DvxCanHndlDef.h"
#include "drivers/handles/DvxErrorHndl.h"
#include "drivers/handles/DvxLibrary.h"
#include "drivers/handles/DvxVci4Hndl.h"
#include "drivers/handles/IxxatDeviceInfo.h"
#include "drivers/handles/Vci2Api.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDvxVci2HndlDef : public CDvxCanHndlDef<CVci2DeviceInfo, CIxxatDeviceInfo>
{
public:
    // The board handle, -1 when none is prepared.
    virtual int16_t GetBoardHandle() const = 0;
};

class CDvxVci2HndlBase : public CDvxVci2HndlDef, public CDvxErrorHndl
{
public:
    static constexpr const char* kLibraryName = "libVci11un6.so";
    // The boards of the library, one subkey each in the machine side of the settings store.
    static constexpr const char* kBoardsKey = "SOFTWARE\\IXXAT\\HW";
    static constexpr uint16_t kQueueSize = 100;
    static constexpr uint16_t kDrainChunk = 13;

    // Loads the library (a handle without it, or without one of its entry points, exists and fails
    // its operations with error 1).
    explicit CDvxVci2HndlBase(const char* libraryName = kLibraryName);
    ~CDvxVci2HndlBase() override;

    // A record per enabled board of the settings store and its controllers; true when a board was
    // listed and the library is usable.
    bool GetDeviceInfos(CIxxatDeviceInfoList& list) override;
    // Prepares the record's board; true at once when one is prepared.
    bool OpenDevice(const CVci2DeviceInfo& record) override;
    // Cancels the prepared board.
    bool CloseDevice() override;
    // "CAN1" and "1" name controller 1; needs a prepared board and a bit rate of the table.
    bool OpenPort(const CStdStr& portName) override;
    // Resets the port's controller.
    bool ClosePort() override;
    // Checks the controller, then drops the objects waiting in the receive queue.
    bool ResetPort() override;
    // Restarts a controller that reports a data overrun or bus off.
    bool CheckController() override;
    // Stores both first, then programs the port's controller; 20000 to 1000000 bit/s without
    // 100000 (a refused rate leaves the controller running).
    bool SetPortSettings(uint32_t bitRate, uint32_t timeout) override;
    int16_t GetBoardHandle() const override;
    bool TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data,
                       uint32_t byteCount) override;

    bool IsLibraryLoaded() const { return m_library.IsLoaded(); }
    // From now on this handle uses the prepared board of the other handle.
    void ShareBoard(const CDvxVci2HndlBase& other);

private:
    struct SBoard
    {
        int16_t handle = -1;
    };
    struct SEntryPoints
    {
        Vci2::PrepareBoardFn prepareBoard = nullptr;
        Vci2::CancelBoardFn cancelBoard = nullptr;
        Vci2::AssignRxQueObjFn assignRxQueObj = nullptr;
        Vci2::ConfigQueueFn configQueue = nullptr;
        Vci2::InitCanFn initCan = nullptr;
        Vci2::ReadBoardInfoFn readBoardInfo = nullptr;
        Vci2::Unused readBoardStatus = nullptr;
        Vci2::ReadCanStatusFn readCanStatus = nullptr;
        Vci2::ReadQueObjFn readQueObj = nullptr;
        Vci2::ReadQueStatusFn readQueStatus = nullptr;
        Vci2::Unused resetBoard = nullptr;
        Vci2::ResetCanFn resetCan = nullptr;
        Vci2::SetAccMaskFn setAccMask = nullptr;
        Vci2::StartCanFn startCan = nullptr;
        Vci2::TransmitObjFn transmitObj = nullptr;
        Vci2::RequestObjFn requestObj = nullptr;
    };

    // The library is usable; else error 1.
    bool CheckLibrary();
    // The enabled boards of the settings store.
    static bool ScanBoards(CIxxatDeviceInfoList& list);
    void ScanPorts(CIxxatDeviceInfoList& list);
    // The number of controllers of a board; false when its information cannot be read.
    bool ReadControllerCount(int16_t board, uint8_t& count);
    // Polls the receive queue (the library has no wait); a time-out of 0 answers false at once.
    bool ReadMessage(uint32_t timeout, const uint32_t* wantedIdentifier, bool wantedRemote, uint32_t* identifier,
                     bool* remote, uint8_t* dlc, std::vector<uint8_t>* data) override;

    SEntryPoints m_entry;
    std::shared_ptr<SBoard> m_board = std::make_shared<SBoard>();
    uint16_t m_receiveQueue = 0;
    uint16_t m_transmitQueue = 0;
    uint8_t m_canNumber = 0;
    CDvxLibrary m_library;
};

class CDvxVci2Hndl : public CDvxVci2HndlBase
{
public:
    using CDvxVci2HndlBase::CDvxVci2HndlBase;
    ~CDvxVci2Hndl() override;
};
