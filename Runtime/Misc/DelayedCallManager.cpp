/*
 * Keeps pending callbacks in a multiset sorted by due time and runs the due ones when Update is
 * called. CallDelayed inserts, Update walks from the earliest entry, and the cancel functions
 * share RemoveMatching. Callbacks may change the set during a pass because the walk's position is
 * the member m_NextIterator, which EraseEntry moves off an entry before erasing it. The set's
 * nodes come from one mutex-guarded pool. The free functions at the end forward to the manager
 * that GetDelayedCallManager answers, so that manager must exist before they are called.
 */
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/MemoryPool.h"
#include <new>
#include <utility>
#include <vector>

// ---- node pool -------------------------------------------------------------------------------------

namespace
{
constexpr size_t kNodeSize = kStdTreeNodeSize<DelayedCallManager::Callback>;
constexpr int kNodeBubbleSize = 32768;

// Never destroyed, so a manager with static lifetime may still free into it during exit.
MemoryPool& NodePool()
{
    static MemoryPool* s_Pool =
        new MemoryPool(true, "mempoolalloc", static_cast<int>(kNodeSize), kNodeBubbleSize);
    return *s_Pool;
}

Mutex& NodePoolMutex()
{
    // Allocated and never freed like the pool, so a node released during exit still finds a live
    // mutex.
    static Mutex* s_Mutex = new Mutex();
    return *s_Mutex;
}
} // namespace

void* DelayedCallDetail::AllocateNode(size_t size)
{
    if (size > kNodeSize)
        return ::operator new(size);
    Mutex::AutoLock lock(NodePoolMutex());
    void* node = NodePool().Allocate(size);
    // A standard container expects its allocator to throw, not to return null.
    if (node == nullptr)
        throw std::bad_alloc();
    return node;
}

// `size` must be the size the node was allocated with: comparing it with kNodeSize is the only way
// to tell a pool node from a heap block.
void DelayedCallDetail::DeallocateNode(void* node, size_t size)
{
    if (size > kNodeSize)
    {
        ::operator delete(node);
        return;
    }
    Mutex::AutoLock lock(NodePoolMutex());
    NodePool().Deallocate(node);
}

// ---- the manager -----------------------------------------------------------------------------------

IMPLEMENT_CLASS(DelayedCallManager)
IMPLEMENT_OBJECT_SERIALIZE(DelayedCallManager)

DelayedCallManager::DelayedCallManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode)
{
    // Outside a pass the position is end(), which no real entry equals, so EraseEntry leaves it
    // alone.
    m_NextIterator = m_CallObjects.end();
}

DelayedCallManager::~DelayedCallManager()
{
    // The set's own destructor would free the nodes but run no cleanup.
    ClearAll();
}

// The returned iterator dies with its entry. For a repeating call that is already the first run,
// since Update inserts a new entry and erases the old one.
DelayedCallManager::Container::iterator DelayedCallManager::CallDelayed(DelayedCall* call,
                                                                        PPtr<Object> object, float delay,
                                                                        void* userData, float repeatRate,
                                                                        CleanupUserData* cleanup, int mode)
{
    TimeManager& time = *GetTimeManager();
    // Puts the due time one second in the past: registered at time 10, the call is due at 9 and
    // sorts ahead of calls due now.
    if (delay == 0.0f)
        delay = -1.0f;

    Callback callback;
    callback.time = static_cast<float>(time.GetTime() + delay);
    // With the bit set, registration in frame 7 stores 8, and Update skips the call while the
    // frame count is below 8.
    callback.earliestFrame = (mode & kWaitForNextFrame) ? time.GetFrameCount() + 1 : -1;
    callback.repeatRate = repeatRate;
    callback.repeat = repeatRate != 0.0f;
    callback.userData = userData;
    callback.call = call;
    callback.cleanup = cleanup;
    callback.object = object;
    callback.mode = mode;
    // A call registered by a running callback gets the current pass's number, which Update skips.
    // One registered between passes 5 and 6 carries 5, so pass 6 may run it.
    callback.timeStamp = m_TimeStamp;
    // A multiset inserts after its equal keys: equal times run in registration order.
    return m_CallObjects.insert(callback);
}

void DelayedCallManager::EraseEntry(Container::iterator entry)
{
    // Erasing from a multiset invalidates only iterators to the erased element, so stepping off it
    // is enough to keep the pass going.
    if (entry == m_NextIterator)
        ++m_NextIterator;
    m_CallObjects.erase(entry);
}

void DelayedCallManager::Update(int modeMask)
{
    TimeManager& time = *GetTimeManager();
    const float now = static_cast<float>(time.GetTime());
    const int frame = time.GetFrameCount();
    ++m_TimeStamp;

    m_NextIterator = m_CallObjects.begin();
    // The set is ordered by time, so the pass ends at the first call that is not due (NaN never is).
    while (m_NextIterator != m_CallObjects.end() && m_NextIterator->time <= now)
    {
        Container::iterator entry = m_NextIterator;
        // Moved on before anything runs: the callback may erase the following entry too, and
        // EraseEntry can correct this member but not a local copy.
        ++m_NextIterator;

        const Callback& callback = *entry;
        // Skipped entries stay in the set with their due time and are offered again in later
        // passes. Mode 10 (2 + 8) against mask 2 passes the first test, and the earliest frame
        // then decides.
        if ((callback.mode & modeMask) == 0 || callback.timeStamp == m_TimeStamp ||
            frame < callback.earliestFrame)
            continue;

        Object* object = callback.object;
        if (object == nullptr)
        {
            // Copied out first, because `callback` refers into the node that EraseEntry frees.
            CleanupUserData* cleanup = callback.cleanup;
            void* userData = callback.userData;
            EraseEntry(entry);
            if (cleanup != nullptr && userData != nullptr)
                cleanup(userData);
            continue;
        }

        if (callback.repeat)
        {
            // A local copy, so the function and user data used for the call stay readable even if
            // the callback cancels this very call.
            Callback next = callback;
            // Counts from the old due time, not from now: due at 1.0 with rate 0.5 and run at 2.2,
            // the call is next due at 1.5. A rate of -1 turns 5 into 4, which lies behind the walk
            // and so waits for the next pass.
            next.time += next.repeatRate;
            if (next.mode & kWaitForNextFrame)
                next.earliestFrame = time.GetFrameCount() + 1;
            // A positive rate that no longer moves the float time (huge or infinite times) would let
            // two such calls take turns behind each other for ever: such a call waits for the next pass.
            if (next.repeatRate > 0.0f && !(next.time > callback.time))
                next.timeStamp = m_TimeStamp;
            // Re-inserted before the call, so that the callback finds its next run in the set and
            // can cancel it.
            m_CallObjects.insert(next);
            m_CallObjects.erase(entry);
            next.call(object, next.userData);
        }
        else
        {
            DelayedCall* call = callback.call;
            CleanupUserData* cleanup = callback.cleanup;
            void* userData = callback.userData;
            // Erased before the call: a callback that cancels its own object's calls no longer
            // finds this one, so its user data is not cleaned up while in use, nor twice.
            m_CallObjects.erase(entry);
            call(object, userData);
            if (cleanup != nullptr && userData != nullptr)
                cleanup(userData);
        }
    }
    m_NextIterator = m_CallObjects.end();
}

// The predicate runs during the walk, so a match function must not remove calls: `entry` already
// points at the next one. Use from within a callback is allowed, since EraseEntry maintains the
// pass's position.
template <class Predicate> void DelayedCallManager::RemoveMatching(Predicate selects)
{
    // The list keeps its storage from call to call (scripts cancel their invokes every few seconds); a
    // cleanup that cancels again meets an empty list of its own.
    std::vector<std::pair<CleanupUserData*, void*>> cleanups = std::move(m_CleanupScratch);
    cleanups.clear();
    for (Container::iterator entry = m_CallObjects.begin(); entry != m_CallObjects.end();)
    {
        Container::iterator current = entry++;
        if (!selects(*current))
            continue;
        if (current->cleanup != nullptr && current->userData != nullptr)
            cleanups.emplace_back(current->cleanup, current->userData);
        EraseEntry(current);
    }
    for (const std::pair<CleanupUserData*, void*>& cleanup : cleanups)
        cleanup.first(cleanup.second);
    cleanups.clear();
    // A nested removal has stored its own list here by now; this one replaces it.
    m_CleanupScratch = std::move(cleanups);
}

void DelayedCallManager::CancelCallDelayed(PPtr<Object> object, DelayedCall* call, ShouldCancelCall* match,
                                           void* matchData)
{
    RemoveMatching(
        [&](const Callback& callback)
        {
            return callback.object == object && callback.call == call &&
                   (match == nullptr || match(callback.userData, matchData));
        });
}

void DelayedCallManager::CancelCallDelayed2(PPtr<Object> object, DelayedCall* callA, DelayedCall* callB)
{
    // One walk covers both callbacks, so no cleanup runs until the calls of both are gone.
    RemoveMatching(
        [&](const Callback& callback)
        { return callback.object == object && (callback.call == callA || callback.call == callB); });
}

void DelayedCallManager::CancelAllCallDelayed(PPtr<Object> object)
{
    RemoveMatching([&](const Callback& callback) { return callback.object == object; });
}

// Scans the whole set, which is ordered by time and not by object. Asked from inside its own
// callback, a one-shot call is no longer found, while a repeating one is.
bool DelayedCallManager::HasDelayedCall(PPtr<Object> object, DelayedCall* call, ShouldCancelCall* match,
                                        void* matchData) const
{
    for (const Callback& callback : m_CallObjects)
    {
        if (callback.object == object && callback.call == call &&
            (match == nullptr || match(callback.userData, matchData)))
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    // Detach the set first: a cleanup may register or cancel calls.
    Container pending;
    // Calls that a cleanup registers go into the emptied member set and stay pending afterwards.
    pending.swap(m_CallObjects);
    // After the swap the old position belongs to `pending`. Setting it to end() also ends a pass
    // in progress once its current callback returns.
    m_NextIterator = m_CallObjects.end();
    for (const Callback& callback : pending)
    {
        if (callback.cleanup != nullptr && callback.userData != nullptr)
            callback.cleanup(callback.userData);
    }
}

DelayedCallManager::Container::iterator CallDelayed(DelayedCall* call, PPtr<Object> object, float delay,
                                                    void* userData, float repeatRate,
                                                    CleanupUserData* cleanup, int mode)
{
    return GetDelayedCallManager()->CallDelayed(call, object, delay, userData, repeatRate, cleanup, mode);
}

void CancelCallDelayed(PPtr<Object> object, DelayedCall* call, ShouldCancelCall* match, void* matchData)
{
    GetDelayedCallManager()->CancelCallDelayed(object, call, match, matchData);
}

void CancelCallDelayed2(PPtr<Object> object, DelayedCall* callA, DelayedCall* callB)
{
    GetDelayedCallManager()->CancelCallDelayed2(object, callA, callB);
}

void CancelAllCallDelayed(PPtr<Object> object)
{
    GetDelayedCallManager()->CancelAllCallDelayed(object);
}

bool HasDelayedCall(PPtr<Object> object, DelayedCall* call, ShouldCancelCall* match, void* matchData)
{
    return GetDelayedCallManager()->HasDelayedCall(object, call, match, matchData);
}

namespace
{
// Adapts the hook's plain instance ID to a PPtr and drops the returned iterator.
void ForwardCallDelayed(CoreDelayedCall* call, int instanceID, float delay, void* userData, float repeatRate,
                        CoreCleanupUserData* cleanup, int mode)
{
    CallDelayed(call, PPtr<Object>::FromInstanceID(instanceID), delay, userData, repeatRate, cleanup, mode);
}
} // namespace

void InstallDelayedCallHooks()
{
    SetCallDelayedHook(&ForwardCallDelayed);
}
