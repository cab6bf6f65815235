// CFlashSectionList: the ordered, owning list of the sections of a firmware image. Entries may
// be null; every reader of the list skips them.
#pragma once

#include "core/crypto/FlashSection.h"

#include <memory>
#include <vector>

class CFlashSectionList : public std::vector<std::unique_ptr<CFlashSection>>
{
};
