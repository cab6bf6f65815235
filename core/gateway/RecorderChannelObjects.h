// CRecorderChannelObjects: the objects that the channels of a device's data recorder sample, one
// CRecorderChannelObject per channel (numbered from 0), and the trigger type last set, as the
// device-family gateways configure them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CRecorderChannelObject
{
public:
    virtual ~CRecorderChannelObject();

    uint16_t m_index = 0;
    uint8_t m_subIndex = 0;
    // Size of the sampled object in bytes; the channel is active when it is 1, 2, 4 or 8.
    uint8_t m_size = 0;
};

class CRecorderChannelObjects
{
public:
    explicit CRecorderChannelObjects(uint16_t channelCount);
    virtual ~CRecorderChannelObjects();

    uint16_t GetChannelCount() const;
    bool SetChannel(uint16_t channel, uint16_t index, uint8_t subIndex, uint8_t size);
    bool IsChannelObject(uint16_t channel, uint16_t index, uint8_t subIndex) const;
    bool IsChannelActive(uint16_t channel) const;
    // The size in bytes of the channel's object; 0 for a channel outside the list.
    uint8_t GetChannelSize(uint16_t channel) const;
    // One sample of all active channels in 16-bit words (1 for sizes 1 and 2, 2 for 4, 4 for 8).
    uint16_t GetSampleSizeInWords() const;
    uint16_t GetNbOfActiveChannels() const;
    // The words one sample of an object of that size takes; 0 for a size of an inactive channel.
    static uint16_t WordsOfSize(uint8_t size);

    // The trigger type the recorder was last configured with; 0 when made.
    uint8_t GetTriggerType() const { return m_triggerType; }
    void SetTriggerType(uint8_t triggerType) { m_triggerType = triggerType; }

private:
    const CRecorderChannelObject* Channel(uint16_t channel) const;

    uint16_t m_channelCount;
    std::vector<std::unique_ptr<CRecorderChannelObject>> m_channels;
    uint8_t m_triggerType = 0;
};
