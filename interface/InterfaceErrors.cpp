#include "interface/InterfaceErrors.h"

void SetInterfaceError(const CErrorHandling* errorHandling, uint32_t code, CErrorInfo* errorInfo)
{
    if (errorInfo == nullptr)
    {
        return;
    }
    if (errorHandling != nullptr)
    {
        errorHandling->SetError(code, errorInfo);
    }
    else
    {
        errorInfo->SetError(code);
    }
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
