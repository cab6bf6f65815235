// CTransactionProvider: what a host may install in the communication model to run commands in
// transactions of its own: it opens a transaction on a handle (giving the transaction handle that
// the command then carries down to the journals), closes it again, and answers six further
// queries of three values each. The library itself installs none.
#pragma once

#include <cstdint>

class CTransactionProvider
{
public:
    // The further queries.
    static constexpr int kQueryCount = 6;

    virtual ~CTransactionProvider();

    // Opens a transaction on the handle for the value: true and its transaction handle.
    virtual bool OpenTransaction(uintptr_t handle, uintptr_t value, uintptr_t* transactionHandle) = 0;
    virtual bool CloseTransaction(uintptr_t handle, uintptr_t value, uintptr_t transactionHandle) = 0;
    // Query 0 to kQueryCount - 1.
    virtual bool QueryTransaction(int query, uintptr_t first, uintptr_t second, uintptr_t third) = 0;
};
