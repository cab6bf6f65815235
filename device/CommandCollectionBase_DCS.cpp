/*
 * Gives the journal calls empty defaults for collections that hold nothing.
 */
#include "device/CommandCollectionBase_DCS.h"

void CCommandCollectionBase_DCS::SetJournal(CCommandJournal*)
{
}

void CCommandCollectionBase_DCS::ResetJournal()
{
}
