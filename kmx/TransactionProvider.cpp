/*
 * Gives the transaction interface its one out-of-line member, the destructor.
 */
#include "kmx/TransactionProvider.h"

CTransactionProvider::~CTransactionProvider() = default;
