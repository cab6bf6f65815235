#include "device_gateways/ethercat/EtherCatTransitionPaths.h"

#include "device_gateways/ethercat/EtherCatInitCommand.h"

#include <array>
#include <cstddef>

namespace
{
using namespace EsmTransition;

// At most four transitions; a path ends at its first 0.
using SPath = std::array<uint16_t, 4>;

// Columns: the present state INIT, PREOP, BOOT, SAFEOP, OP, any other.
constexpr std::size_t kColumns = 6;
using SRow = std::array<SPath, kColumns>;

std::size_t Column(uint16_t present)
{
    switch (present)
    {
    case EsmState::kInit:
        return 0;
    case EsmState::kPreOperational:
        return 1;
    case EsmState::kBoot:
        return 2;
    case EsmState::kSafeOperational:
        return 3;
    case EsmState::kOperational:
        return 4;
    default:
        return 5;
    }
}

// Rows: the requested state INIT, PREOP, BOOT, SAFEOP, OP.
constexpr SRow kGeneric[] = {
    {{{}, {kPI}, {kBI}, {kSI}, {kOI}, {}}},
    {{{kIP}, {}, {kBI, kIP}, {kSP}, {kOP}, {}}},
    {{{kIB}, {kPI, kIB}, {}, {kSI, kIB}, {kOI, kIB}, {}}},
    {{{kIP, kPS}, {kPS}, {kBI, kIP, kPS}, {}, {kOS}, {}}},
    {{{kIP, kPS, kSO}, {kPS, kSO}, {kBI, kIP, kPS, kSO}, {kSO}, {}, {}}},
};

// A Kora3 slave reaches SAFEOP and OP from any state through INIT, also when it is in the state
// already (its error bit set); INIT, PREOP and BOOT it reaches as the generic rules lead.
constexpr SRow kKora3[] = {
    {{{}, {kPI}, {kBI}, {kSI}, {kOI}, {}}},
    {{{kIP}, {}, {kBI, kIP}, {kSP}, {kOP}, {}}},
    {{{kIB}, {kPI, kIB}, {}, {kSI, kIB}, {kOI, kIB}, {}}},
    {{{kIP, kPS}, {kPS}, {kIP, kPS}, {kIP, kPS}, {kOS}, {kIP, kPS}}},
    {{{kIP, kPS, kSO}, {kPS, kSO}, {kIP, kPS, kSO}, {kSO}, {kIP, kPS, kSO}, {kIP, kPS, kSO}}},
};
}

bool BuildEtherCatTransitionPath(EEtherCatPathRules rules, uint16_t alStatus, uint16_t requestedState,
                                 std::vector<uint16_t>& path)
{
    path.clear();
    std::size_t row = 0;
    switch (requestedState)
    {
    case EsmState::kInit:
        row = 0;
        break;
    case EsmState::kPreOperational:
        row = 1;
        break;
    case EsmState::kBoot:
        row = 2;
        break;
    case EsmState::kSafeOperational:
        row = 3;
        break;
    case EsmState::kOperational:
        row = 4;
        break;
    default:
        return false;
    }
    const SRow& paths = (rules == EEtherCatPathRules::Generic ? kGeneric : kKora3)[row];
    const SPath& found = paths[Column(static_cast<uint16_t>(alStatus & 0x0F))];
    for (std::size_t i = 0; i < found.size() && found[i] != 0; ++i)
    {
        path.push_back(found[i]);
    }
    return true;
}
