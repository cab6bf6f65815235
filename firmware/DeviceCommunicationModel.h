// CDeviceCommunicationModel: the layer of the communication model chain that the firmware
// download sits at, between the KMX layer's model and the library entry's; it adds nothing.
#pragma once

#include "kmx/VirtualDeviceCommunicationModel.h"

class CDeviceCommunicationModel : public CVirtualDeviceCommunicationModel
{
};
