/*
 * Turns view IDs into bits and text, and keeps the allocator's account of which batch of IDs
 * belongs to whom. Batches enter through the two Feed methods, AllocateViewID uses them up one ID
 * at a time, and ShouldRequestMoreBatches compares what is left with the minimum. FindOwner works
 * backwards from an ID to its batch by dividing by the batch size, so every peer must use the same
 * size.
 */
#include "Runtime/Network/NetworkViewID.h"

#include "Platform/Network/BitStream.h"

#include <cstdio>

// The branches run from short to long, so the first that fits wins: allocated ID 20000 is above
// 16383 and takes 32 bits, as does scene ID 5 with prefix 20. The leading bits must match what
// Read expects: 0 for 16 bits, 1 then 0 for 32, followed by the allocated flag.
void NetworkViewID::Write(BitStream& stream) const
{
    if (m_Type == kAllocatedID && m_ID < 16384)
    {
        stream.Write0();
        stream.Write1();
        stream.WriteBitsLittleEndian(m_ID, 14);
    }
    else if (m_Type == kAllocatedID && m_ID <= kMaximumAllocatedID)
    {
        stream.Write1();
        stream.Write0();
        stream.Write1();
        stream.WriteBitsLittleEndian(m_ID, 29);
    }
    else if (m_Type == kSceneID && m_ID < 1024 && m_LevelPrefix >= 0 && m_LevelPrefix < 16)
    {
        stream.Write0();
        stream.Write0();
        stream.WriteBitsLittleEndian(uint32_t(m_LevelPrefix), 4);
        stream.WriteBitsLittleEndian(m_ID, 10);
    }
    else if (m_Type == kSceneID && m_ID <= kMaximumSceneID && m_LevelPrefix >= 0 &&
             uint32_t(m_LevelPrefix) <= kMaximumLevelPrefix)
    {
        stream.Write1();
        stream.Write0();
        stream.Write0();
        stream.WriteBitsLittleEndian(uint32_t(m_LevelPrefix), 15);
        stream.WriteBitsLittleEndian(m_ID, 14);
    }
}

bool NetworkViewID::Read(BitStream& stream)
{
    *this = NetworkViewID();
    if (stream.GetBitsLeft() < 16)
        return false;
    int size = 16;
    if (stream.ReadBit())
    {
        size = stream.ReadBit() ? 64 : 32;
        // Two bits are already consumed, so the 32-bit form needs 30 more: the flag plus 29 bits,
        // or the flag plus 15 and 14. No field has been set yet, so a return here leaves the empty
        // ID.
        if (stream.GetBitsLeft() < size_t(size - 2))
            return false;
    }
    bool allocated = stream.ReadBit();
    m_Type = allocated ? kAllocatedID : kSceneID;
    if (size == 64)
        return true; // the reserved form: nothing more is read
    if (allocated)
        m_ID = stream.ReadBitsLittleEndian(size == 16 ? 14 : 29);
    else
    {
        m_LevelPrefix = int32_t(stream.ReadBitsLittleEndian(size == 16 ? 4 : 15));
        m_ID = stream.ReadBitsLittleEndian(size == 16 ? 10 : 14);
    }
    return true;
}

std::string NetworkViewID::ToString() const
{
    char buffer[64];
    if (m_Type == kSceneID)
        std::snprintf(buffer, sizeof(buffer), "SceneID: %u Level Prefix: %d", m_ID, m_LevelPrefix);
    else
        std::snprintf(buffer, sizeof(buffer), "AllocatedID: %u", m_ID);
    return buffer;
}

void NetworkViewIDAllocator::Clear(int batchSize, int minimumViewIDs, int defaultOwner, int localPlayer)
{
    // Clearing the owners restarts batch numbering at 0, so IDs from before the call no longer map
    // to their old owners.
    m_BatchSize = batchSize;
    SetMinimumViewIDs(minimumViewIDs);
    m_DefaultOwner = defaultOwner;
    m_LocalPlayer = localPlayer;
    m_BatchOwners.clear();
    m_ReceivedBatches.clear();
    m_AvailableBatches.clear();
    m_RequestedBatches = 0;
}

uint32_t NetworkViewIDAllocator::AllocateBatch(int player)
{
    // The position in m_BatchOwners is the batch number, so entries must never be removed or
    // reordered singly.
    m_BatchOwners.push_back(player);
    return uint32_t(m_BatchOwners.size() - 1);
}

bool NetworkViewIDAllocator::IsBatchValid(int batchSize, uint32_t batch)
{
    if (batchSize <= 0)
        return false;
    // The sum is done in 64 bits so that a large batch number cannot wrap into range. With size
    // 50, batch 10737417 ends at 536870899 and passes, while batch 10737418 ends at 536870949 and
    // is refused.
    const uint64_t last = uint64_t(batch) * uint64_t(batchSize) + uint64_t(batchSize) - 1;
    return last <= NetworkViewID::kMaximumAllocatedID;
}

bool NetworkViewIDAllocator::FeedAvailableBatchOnServer(uint32_t batch)
{
    if (!IsBatchValid(m_BatchSize, batch))
        return false;
    if (batch == 0)
        m_AvailableBatches.push_back({1, uint32_t(m_BatchSize - 1)});
    else
        m_AvailableBatches.push_back({batch * uint32_t(m_BatchSize), uint32_t(m_BatchSize)});
    // With a batch size of 1, batch 0 holds nothing but ID 0. An entry with count 0 must not stay,
    // because AllocateViewID would decrement it past zero.
    if (m_AvailableBatches.back().count == 0)
        m_AvailableBatches.pop_back();
    return true;
}

bool NetworkViewIDAllocator::FeedAvailableBatchOnClient(uint32_t batch)
{
    if (!IsBatchValid(m_BatchSize, batch))
        return false;
    m_ReceivedBatches.push_back(batch);
    m_AvailableBatches.push_back({batch * uint32_t(m_BatchSize), uint32_t(m_BatchSize)});
    return true;
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    NetworkViewID id;
    if (m_AvailableBatches.empty())
        return id;
    AvailableBatch& batch = m_AvailableBatches.front();
    id.SetAllocatedID(batch.first);
    ++batch.first;
    // The reference into the vector is dead after the erase, so nothing may use it from here on.
    if (--batch.count == 0)
        m_AvailableBatches.erase(m_AvailableBatches.begin());
    return id;
}

int NetworkViewIDAllocator::ShouldRequestMoreBatches() const
{
    // Batches already asked for count as full ones, so repeated calls do not request them twice.
    int64_t total = int64_t(m_RequestedBatches) * m_BatchSize;
    for (const AvailableBatch& batch : m_AvailableBatches)
        total += batch.count;
    if (total >= m_MinimumViewIDs || m_BatchSize <= 0)
        return 0;
    // This division rounds up: with a minimum of 100, size 50 and 30 IDs at hand, 69 / 50 + 1
    // gives 2 batches.
    return int((m_MinimumViewIDs - total - 1) / m_BatchSize + 1);
}

int NetworkViewIDAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.m_Type == NetworkViewID::kSceneID)
        return m_DefaultOwner;
    if (m_BatchSize <= 0)
        return -1;
    const uint32_t batch = viewID.m_ID / uint32_t(m_BatchSize);
    // Having received any batch marks this peer as a client, which knows only its own batches and
    // credits the rest to the default owner. Otherwise the owner table decides, and an unlisted
    // batch gives -1.
    if (!m_ReceivedBatches.empty())
    {
        for (uint32_t received : m_ReceivedBatches)
            if (received == batch)
                return m_LocalPlayer;
        return m_DefaultOwner;
    }
    return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
}
