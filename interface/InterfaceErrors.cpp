/*
 * Sets an error code under its owner's stamp, and makes sure an object has an error handling
 * before a producer of a layer and name is set on it.
 */
#include "interface/InterfaceErrors.h"

void SetInterfaceError(const CErrorHandling* errorHandling, uint32_t code, CErrorInfo* errorInfo)
{
    CErrorHandling::SetOwnerError(errorHandling, code, errorInfo);
}

void StampProducer(std::unique_ptr<CErrorHandling>& errorHandling, int layer, const char* producerName)
{
    if (!errorHandling)
    {
        errorHandling = std::make_unique<CErrorHandling>();
    }
    CErrorProducer producer;
    producer.Init(layer, producerName);
    errorHandling->SetProducer(&producer);
}
