/*
 * Keeps a list of channel entries whose length is fixed at construction and works out from their
 * byte sizes which channels are active and how long a sample is. SetChannel overwrites an entry,
 * and the size questions all go through WordsOfSize, so activity and sample length cannot
 * disagree.
 */
#include "core/gateway/RecorderChannelObjects.h"

CRecorderChannelObject::~CRecorderChannelObject() = default;

CRecorderChannelObjects::CRecorderChannelObjects(uint16_t channelCount) : m_channelCount(channelCount)
{
    m_channels.reserve(channelCount);
    for (uint16_t channel = 0; channel < channelCount; ++channel)
    {
        // A new entry has size 0, so a channel counts as inactive until SetChannel gives it a
        // size.
        m_channels.push_back(std::make_unique<CRecorderChannelObject>());
    }
}

CRecorderChannelObjects::~CRecorderChannelObjects() = default;

uint16_t CRecorderChannelObjects::GetChannelCount() const
{
    return m_channelCount;
}

const CRecorderChannelObject* CRecorderChannelObjects::Channel(uint16_t channel) const
{
    return channel < m_channels.size() ? m_channels[channel].get() : nullptr;
}

// The size is stored unchecked; one that WordsOfSize does not know makes the channel inactive.
bool CRecorderChannelObjects::SetChannel(uint16_t channel, uint16_t index, uint8_t subIndex, uint8_t size)
{
    if (channel >= m_channels.size())
    {
        return false;
    }
    CRecorderChannelObject& object = *m_channels[channel];
    object.m_index = index;
    object.m_subIndex = subIndex;
    object.m_size = size;
    return true;
}

// The size plays no part here, so an inactive channel can match too.
bool CRecorderChannelObjects::IsChannelObject(uint16_t channel, uint16_t index, uint8_t subIndex) const
{
    const CRecorderChannelObject* object = Channel(channel);
    return object != nullptr && object->m_index == index && object->m_subIndex == subIndex;
}

bool CRecorderChannelObjects::IsChannelActive(uint16_t channel) const
{
    return WordsOfSize(GetChannelSize(channel)) != 0;
}

uint8_t CRecorderChannelObjects::GetChannelSize(uint16_t channel) const
{
    const CRecorderChannelObject* object = Channel(channel);
    return object != nullptr ? object->m_size : 0;
}

uint16_t CRecorderChannelObjects::GetSampleSizeInWords() const
{
    unsigned int words = 0;
    for (const auto& object : m_channels)
    {
        words += WordsOfSize(object->m_size);
    }
    // Sizes 4, 2 and 0, for example, give 2 + 1 + 0 = 3 words.
    return static_cast<uint16_t>(words);
}

uint16_t CRecorderChannelObjects::GetNbOfActiveChannels() const
{
    uint16_t active = 0;
    for (const auto& object : m_channels)
    {
        if (WordsOfSize(object->m_size) != 0)
        {
            ++active;
        }
    }
    return active;
}

uint16_t CRecorderChannelObjects::WordsOfSize(uint8_t size)
{
    switch (size)
    {
    case 1:
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 4;
    // Sizes such as 0 or 3 land here and take no room in the sample.
    default:
        return 0;
    }
}
