// Runtime/Network/NetworkViewID.h
// Identities of network views and their supply.
//
// `NetworkViewID` names a view on every peer: a scene ID (type 1, stamped with the level prefix) or an
// allocated ID (type 0) from a batch the server handed out. It travels in a compact encoding of 16 or
// 32 bits (an ID outside the encodable ranges writes nothing); reading checks the bits left first and
// leaves the empty ID when they are too few.
//
// `NetworkViewIDAllocator` keeps the batches a peer may hand out IDs from. Batch b covers IDs
// b * size to b * size + size - 1. The server owns batch 0 (less ID 0) and records who got every
// other batch; a client records the batches it received. A batch whose IDs do not all fit the
// allocated encoding (above 536870911) is refused, as is every batch while the size is 0.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class BitStream;

struct NetworkViewID
{
    enum Type
    {
        kAllocatedID = 0,
        kSceneID = 1,
    };
    static constexpr uint32_t kMaximumAllocatedID = 536870911; // 2^29 - 1
    static constexpr uint32_t kMaximumSceneID = 16383;
    static constexpr uint32_t kMaximumLevelPrefix = 32767;

    // Field order and widths are the managed value type's.
    int32_t m_LevelPrefix = 0;
    uint32_t m_ID = 0;
    int32_t m_Type = 0;

    void SetSceneID(uint32_t id)
    {
        m_Type = kSceneID;
        m_LevelPrefix = 0;
        m_ID = id;
    }
    void SetAllocatedID(uint32_t id)
    {
        m_Type = kAllocatedID;
        m_LevelPrefix = 0;
        m_ID = id;
    }
    void ReplaceLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    bool IsEmpty() const { return m_ID == 0 && m_Type == 0 && m_LevelPrefix == 0; }
    static NetworkViewID GetUnassignedViewID() { return NetworkViewID(); }

    // Stored in views as "m_ID" and "m_Type" (the level prefix is stamped in at load).
    static const char* GetTypeString() { return "NetworkViewID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
    }

    void Write(BitStream& stream) const;
    bool Read(BitStream& stream);
    std::string ToString() const;

    bool operator==(const NetworkViewID& other) const
    {
        return m_LevelPrefix == other.m_LevelPrefix && m_ID == other.m_ID && m_Type == other.m_Type;
    }
    bool operator!=(const NetworkViewID& other) const { return !(*this == other); }
};

class NetworkViewIDAllocator
{
public:
    struct AvailableBatch
    {
        uint32_t first;
        uint32_t count;
    };

    NetworkViewIDAllocator() { Clear(50, 100, 0, -1); }

    // A minimum below 1 counts as 1.
    void Clear(int batchSize, int minimumViewIDs, int defaultOwner, int localPlayer);
    // The next batch number, recorded as `player`'s.
    uint32_t AllocateBatch(int player);
    // False (and nothing kept) for a batch the allocated encoding cannot hold or a size of 0.
    bool FeedAvailableBatchOnServer(uint32_t batch);
    bool FeedAvailableBatchOnClient(uint32_t batch);
    // The next free ID in arrival order, or the empty ID.
    NetworkViewID AllocateViewID();
    // Batches to ask for so that the free IDs reach the minimum (0 when enough are at hand).
    int ShouldRequestMoreBatches() const;
    int FindOwner(const NetworkViewID& viewID) const;
    // How many batches `player` was given (a server caps what one client may ask for).
    int CountBatchesOwnedBy(int player) const
    {
        int count = 0;
        for (int owner : m_BatchOwners)
            count += owner == player ? 1 : 0;
        return count;
    }
    // True when a batch of this size and number fits the allocated encoding.
    static bool IsBatchValid(int batchSize, uint32_t batch);

    int GetBatchSize() const { return m_BatchSize; }
    void SetMinimumViewIDs(int minimum) { m_MinimumViewIDs = minimum < 1 ? 1 : minimum; }
    int GetMinimumViewIDs() const { return m_MinimumViewIDs; }
    void AddRequestedBatches(int count) { m_RequestedBatches += count; }
    int GetRequestedBatches() const { return m_RequestedBatches; }
    size_t GetBatchCount() const { return m_BatchOwners.size(); }
    const std::vector<uint32_t>& GetReceivedBatches() const { return m_ReceivedBatches; }

private:
    std::vector<int> m_BatchOwners;
    std::vector<uint32_t> m_ReceivedBatches;
    std::vector<AvailableBatch> m_AvailableBatches;
    int m_BatchSize = 50;
    int m_MinimumViewIDs = 100;
    int m_RequestedBatches = 0;
    int m_LocalPlayer = -1;
    int m_DefaultOwner = 0;
};
