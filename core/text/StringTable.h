// The library's compiled-in table of texts by 16-bit string id.
#pragma once

// The text stored under the id, or null when the table holds none.
const char* LookUpStringTable(unsigned int stringId);
