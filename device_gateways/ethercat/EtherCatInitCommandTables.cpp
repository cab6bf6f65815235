/*
 * Expands one constant list of register accesses into the init commands of a single slave. Each
 * row carries the bits of the tables it belongs to; AppendEtherCatInitCommands walks the list
 * once, skips the rows of the other table and fills in addresses and bytes from the inputs. List
 * order carries over to the result and matters: an EEPROM word address is written before its data
 * is read, and INIT to PREOP and INIT to BOOT write the station address by position before their
 * rows use it. No state is kept between calls.
 */
#include "device_gateways/ethercat/EtherCatInitCommandTables.h"

#include "core/error/ErrorCodes.h"

#include <cstring>

namespace
{
using namespace EsmTransition;
using Init = EtherCatInitCommand;

// Which table a row belongs to.
constexpr uint8_t kGeneric = 1;
constexpr uint8_t kShared = 2;
// Rows are selected with a bitwise AND, so this value, 3, passes for either table.
constexpr uint8_t kBoth = kGeneric | kShared;

enum class EAddress
{
    Position,
    // Works only after the station register is written, which the kIP and kIB rows do by position.
    Station,
};

// What a row writes, or what its read is compared with.
enum class EValue
{
    // The row's constant (little-endian, zeros beyond 8 bytes).
    Constant,
    StationAddress,
    SmMBoxOut,
    SmMBoxIn,
    BootWriteImage,
    BootReadImage,
    SmOutputs,
    SmInputs,
    Fmmu0,
    Fmmu1,
    // Reads compared with an identity value, its first byte as the mask; a vendor id or product
    // code that the slave does not hold stops the transition (an identity value of 0 names
    // nothing to hold).
    CheckVendorId,
    CheckProductCode,
    CheckRevisionNo,
    // The AL status read compared with the state in the constant, mask 0x0F.
    CheckState,
};

struct SRow
{
    uint8_t tables;
    uint16_t transitions;
    // Kept in step with the address column by hand: kAprd and kApwr go with Position, kFprd and
    // kFpwr with Station.
    uint8_t command;
    EAddress address;
    uint16_t escRegister;
    // The row alone decides the size, whatever the width of its value: constant 0x0011 with length
    // 2 stands for the bytes 11 00.
    uint16_t length;
    EValue value;
    // Used by Constant and CheckState rows, the latter taking just its low byte; other rows leave
    // it 0.
    uint64_t constant;
    // Attempts come before the timeout here, the reverse of EtherCatInitCommand, so take care when
    // adding a row.
    uint16_t attempts;
    uint16_t timeout;
};

// Most requests add the acknowledge bit to the target state: 0x0012 is kPreOperational with
// kErrorBit. The kSO and kOS rows write the bare states 8 and 4.
constexpr uint16_t kAlControl = 0x0120;
constexpr uint16_t kAlStatus = 0x0130;
// Writing 0 keeps the EEPROM with the master, 1 offers it to the slave's own controller. INIT to
// PREOP takes it before the identity reads, hands it over before requesting PREOP and takes it
// back after the state read.
constexpr uint16_t kEepromConfiguration = 0x0500;
constexpr uint16_t kEepromControl = 0x0502;
constexpr uint16_t kEepromData = 0x0508;
constexpr uint16_t kStationRegister = 0x0010;
// SyncManager blocks lie 8 bytes apart, so a 16-byte zero write here also clears SyncManager 1;
// the same holds for 2 and 3.
constexpr uint16_t kSyncManager0 = 0x0800;
constexpr uint16_t kSyncManager1 = 0x0808;
constexpr uint16_t kSyncManager2 = 0x0810;
constexpr uint16_t kSyncManager3 = 0x0818;
constexpr uint16_t kFmmu0 = 0x0600;
constexpr uint16_t kFmmu1 = 0x0610;
// A 2-byte write reaches 0x0980 and 0x0981: 0x0300 puts 0 in the first and 3 in the second. PREOP
// to SAFEOP writes it after the cycle and start times, so these are set when activation comes.
constexpr uint16_t kDcActivation = 0x0980;
constexpr uint16_t kDcStartTime = 0x0990;
constexpr uint16_t kDcCycleTimes = 0x09A0;
constexpr uint16_t kDcLatchControl = 0x09A8;
// EEPROM read command 0x0100 and the word address behind it, as the 6 bytes at 0x0502.
constexpr uint64_t SiiRead(uint64_t word)
{
    // The shift binds before the OR: word 0x08 gives 0x00080100, stored as 00 01 08 00 00 00,
    // which puts the command at 0x0502 and the word address at 0x0504.
    return 0x0100 | word << 16;
}

constexpr auto P = EAddress::Position;
constexpr auto S = EAddress::Station;
constexpr auto C = EValue::Constant;
constexpr auto St = EValue::CheckState;

// clang-format off
constexpr SRow kRows[] = {
    {kBoth, kPI | kSI | kOI | kBI, Init::kApwr, P, kAlControl, 2, C, 0x0011, 3, 5000},
    {kBoth, kSI | kOI, Init::kApwr, P, kDcActivation, 2, C, 0, 3, 0},
    {kBoth, kPI | kSI | kOI, Init::kAprd, P, kAlStatus, 2, St, 1, 3, 5000},
    {kBoth, kBI, Init::kAprd, P, kAlStatus, 2, St, 1, 3, 10000},
    {kBoth, kIP | kIB, Init::kApwr, P, kAlControl, 2, C, 0x0011, 3, 3000},
    {kBoth, kIP | kIB, Init::kAprd, P, kAlStatus, 2, St, 1, 3, 3000},
    {kBoth, kIP, Init::kApwr, P, kEepromConfiguration, 1, C, 0, 3, 0},
    {kBoth, kIP, Init::kApwr, P, kEepromControl, 6, C, SiiRead(0x08), 3, 0},
    {kBoth, kIP, Init::kAprd, P, kEepromData, 4, EValue::CheckVendorId, 0, 3, 100},
    {kBoth, kIP, Init::kApwr, P, kEepromControl, 6, C, SiiRead(0x0A), 3, 0},
    {kBoth, kIP, Init::kAprd, P, kEepromData, 4, EValue::CheckProductCode, 0, 3, 100},
    {kBoth, kIP, Init::kApwr, P, kEepromControl, 6, C, SiiRead(0x0C), 3, 0},
    {kBoth, kIP, Init::kAprd, P, kEepromData, 4, EValue::CheckRevisionNo, 0, 3, 100},
    {kBoth, kIP | kIB, Init::kApwr, P, kStationRegister, 2, EValue::StationAddress, 0, 3, 0},
    {kBoth, kIP | kPI | kSI | kOI | kIB, Init::kFpwr, S, kSyncManager0, 16, C, 0, 3, 0},
    {kBoth, kBI, Init::kApwr, P, kSyncManager0, 16, C, 0, 3, 0},
    {kGeneric, kIP, Init::kFpwr, S, kSyncManager0, 8, EValue::SmMBoxOut, 0, 3, 0},
    {kGeneric, kIB, Init::kFpwr, S, kSyncManager0, 8, EValue::BootWriteImage, 0, 3, 0},
    {kGeneric, kIP, Init::kFpwr, S, kSyncManager1, 8, EValue::SmMBoxIn, 0, 3, 0},
    {kGeneric, kIB, Init::kFpwr, S, kSyncManager1, 8, EValue::BootReadImage, 0, 3, 0},
    {kShared, kIP | kIB, Init::kFpwr, S, kSyncManager0, 8, EValue::SmMBoxOut, 0, 3, 0},
    {kShared, kIP | kIB, Init::kFpwr, S, kSyncManager1, 8, EValue::SmMBoxIn, 0, 3, 0},
    {kBoth, kPS, Init::kFpwr, S, kDcCycleTimes, 8, C, 0x00D30900, 3, 0},
    {kBoth, kPS, Init::kFpwr, S, kDcStartTime, 8, C, 0, 3, 0},
    {kBoth, kPS, Init::kFpwr, S, kDcActivation, 2, C, 0x0300, 3, 0},
    {kBoth, kPS, Init::kFpwr, S, kDcLatchControl, 2, C, 0, 3, 0},
    {kBoth, kIP, Init::kFpwr, S, kDcActivation, 2, C, 0, 3, 0},
    {kBoth, kSP | kOP, Init::kFpwr, S, kAlControl, 2, C, 0x0012, 3, 0},
    {kBoth, kIP | kSP | kSI | kOP | kOI, Init::kFpwr, S, kSyncManager2, 16, C, 0, 3, 0},
    {kBoth, kPS, Init::kFpwr, S, kSyncManager2, 8, EValue::SmOutputs, 0, 3, 0},
    {kBoth, kPS, Init::kFpwr, S, kSyncManager3, 8, EValue::SmInputs, 0, 3, 0},
    {kBoth, kPS, Init::kFpwr, S, kFmmu0, 16, EValue::Fmmu0, 0, 3, 0},
    {kBoth, kPS, Init::kFpwr, S, kFmmu1, 16, EValue::Fmmu1, 0, 3, 0},
    {kBoth, kOS, Init::kFpwr, S, kFmmu0, 16, C, 0, 3, 0},
    {kBoth, kSP | kSI | kOP | kOI, Init::kFpwr, S, kFmmu0, 16, C, 0, 3, 0},
    {kBoth, kSP | kSI | kOP | kOI, Init::kFpwr, S, kFmmu1, 16, C, 0, 3, 0},
    {kBoth, kSP | kOP, Init::kFpwr, S, kDcActivation, 2, C, 0, 3, 0},
    {kBoth, kSP | kOP, Init::kFprd, S, kAlStatus, 2, St, 2, 3, 5000},
    {kBoth, kIP | kIB, Init::kFpwr, S, kEepromConfiguration, 1, C, 0x01, 3, 0},
    {kBoth, kIP, Init::kFpwr, S, kAlControl, 2, C, 0x0012, 300, 3000},
    {kBoth, kIP, Init::kFprd, S, kAlStatus, 2, St, 2, 3, 3000},
    {kBoth, kIP | kBI, Init::kApwr, P, kEepromConfiguration, 1, C, 0, 3, 0},
    {kBoth, kIB, Init::kFpwr, S, kAlControl, 2, C, 0x0013, 3, 3000},
    {kBoth, kIB, Init::kFprd, S, kAlStatus, 2, St, 3, 3, 3000},
    {kBoth, kPS, Init::kFpwr, S, kAlControl, 2, C, 0x0014, 3, 10000},
    {kBoth, kPS, Init::kFprd, S, kAlStatus, 2, St, 4, 3, 10000},
    {kBoth, kOS, Init::kFpwr, S, kAlControl, 2, C, 0x0004, 3, 200},
    {kBoth, kOS, Init::kFprd, S, kAlStatus, 2, St, 4, 3, 200},
    {kBoth, kSO, Init::kFpwr, S, kAlControl, 2, C, 0x0008, 3, 10000},
    {kBoth, kSO, Init::kFprd, S, kAlStatus, 2, St, 8, 3, 10000},
};
// clang-format on

template <size_t N>
void PutLittleEndian(std::array<uint8_t, N>& bytes, uint64_t value)
{
    // Bytes past the eighth stay as they were, which is zero for a new command.
    for (size_t i = 0; i < 8 && i < N; ++i)
    {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void SetIdentityCheck(Init& command, uint32_t value, uint32_t mismatchError)
{
    command.validate = 1;
    // An identity of 0 leaves the error at 0, so a slave holding something else does not stop the
    // transition.
    command.mismatchError = value != 0 ? mismatchError : 0;
    PutLittleEndian(command.expectedValue, value);
    command.validateMask[0] = static_cast<uint8_t>(value & 0xFF);
}
}

// The boot images matter only for Generic; the shared rows write smMBoxOut and smMBoxIn for INIT
// to BOOT as well.
void AppendEtherCatInitCommands(EEtherCatInitTable table, const SEtherCatEsmInputs& inputs, uint64_t bootWriteImage,
                                uint64_t bootReadImage, std::vector<EtherCatInitCommand>& commands)
{
    const uint8_t wanted = table == EEtherCatInitTable::Generic ? kGeneric : kShared;
    for (const SRow& row : kRows)
    {
        if ((row.tables & wanted) == 0)
        {
            continue;
        }
        // Built anew for each row, so its arrays start zeroed and no bytes of the previous row
        // remain; the 16-byte clearing rows rely on this.
        Init command;
        command.transitionMask = row.transitions;
        command.etherCatCommand = row.command;
        command.address = row.address == EAddress::Position ? inputs.positionAddress : inputs.stationAddress;
        command.escRegister = row.escRegister;
        command.timeout = row.timeout;
        command.attempts = row.attempts;
        command.length = row.length;
        // A new EValue needs its own case: without one, a write would carry zeros and a read would
        // go unvalidated.
        switch (row.value)
        {
        case EValue::Constant:
            PutLittleEndian(command.data, row.constant);
            break;
        case EValue::StationAddress:
            PutLittleEndian(command.data, inputs.stationAddress);
            break;
        case EValue::SmMBoxOut:
            PutLittleEndian(command.data, inputs.smMBoxOut);
            break;
        case EValue::SmMBoxIn:
            PutLittleEndian(command.data, inputs.smMBoxIn);
            break;
        case EValue::BootWriteImage:
            PutLittleEndian(command.data, bootWriteImage);
            break;
        case EValue::BootReadImage:
            PutLittleEndian(command.data, bootReadImage);
            break;
        case EValue::SmOutputs:
            PutLittleEndian(command.data, inputs.smOutputs);
            break;
        case EValue::SmInputs:
            PutLittleEndian(command.data, inputs.smInputs);
            break;
        case EValue::Fmmu0:
            // Copies 16 bytes, the length of the FMMU rows, well within the 102 bytes of data.
            std::memcpy(command.data.data(), inputs.fmmu0.data(), inputs.fmmu0.size());
            break;
        case EValue::Fmmu1:
            std::memcpy(command.data.data(), inputs.fmmu1.data(), inputs.fmmu1.size());
            break;
        case EValue::CheckVendorId:
            SetIdentityCheck(command, inputs.vendorId, ErrorCode::kBadParameter);
            break;
        case EValue::CheckProductCode:
            SetIdentityCheck(command, inputs.productCode, ErrorCode::kBadParameter);
            break;
        case EValue::CheckRevisionNo:
            // With error 0 a different revision is compared but does not fail the transition.
            SetIdentityCheck(command, inputs.revisionNo, 0);
            break;
        case EValue::CheckState:
            // mismatchError keeps its default 0, so this read does not raise an error of its own
            // when the state never matches.
            command.validate = 1;
            command.expectedValue[0] = static_cast<uint8_t>(row.constant);
            // Drops the error indication bit: a status of 0x14 still compares equal to state 4.
            command.validateMask[0] = 0x0F;
            break;
        }
        commands.push_back(command);
    }
}
