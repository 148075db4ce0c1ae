// Runtime/Misc/DelayedCallManager.h
// Callbacks that run later. The delayed-call manager (manager-context slot 9) keeps the
// pending calls ordered by due time (game time of the time manager: the current time at
// registration plus the delay; a delay of exactly 0 counts as -1); equal times run in registration
// order. The frame loop runs a pass (`Update`) at each point of the frame with a mask of mode bits;
// a call runs in a pass only when its own mode shares a bit with the mask, it is due, it was not
// registered during that same pass, and (kWaitForNextFrame) its earliest frame has come. The target object is
// resolved before every run: a call whose object is gone is dropped with its cleanup.
//
// One-shot calls are removed, then called, then their user data is cleaned up. Repeating calls
// (repeat rate not 0) are re-inserted at time + rate before they are called; a re-inserted call
// that is still due runs again in the same pass only when it lands after the pass's next position.
// A rate of -1 makes a polling call: offered once per matching pass until its owner cancels it.
// Callbacks may register and cancel calls freely during a pass.
//
// Two guards keep a pass finite: a NaN due time (NaN delay or rate) sorts after every number and
// never comes due; a repeating call whose float time no longer advances (very large or infinite
// times) waits for the next pass instead of running again in the same one.
//
// Every removal through the cancel functions and ClearAll runs the removed call's cleanup on its
// user data when both are set. Nothing is saved. Main thread only; the node pool is thread-safe.
#pragma once
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include <set>
#include <utility>
#include <vector>

// The points of the frame at which a call may run (bits of a call's mode and of a pass's mask).
enum DelayedCallMode
{
    kRunFixedFrameRate = 1,      // after each fixed step's physics update
    kRunDynamicFrameRate = 2,    // after script Update and again after LateUpdate
    kRunStartupFrame = 4,        // frame start, before the fixed-step loop
    kWaitForNextFrame = 8,       // a condition: never in the frame of registration
    kAfterLoadingCompleted = 16, // at the end of a level load and of the main-data load
    kEndOfFrame = 32             // after cameras and GUI have rendered (rendered frames only)
};

typedef void DelayedCall(Object* object, void* userData);
typedef void CleanupUserData(void* userData);
// Answers whether a pending call with `callUserData` matches `matchData`.
typedef bool ShouldCancelCall(void* callUserData, void* matchData);

namespace DelayedCallDetail
{
// Container allocator over the delayed-call node pool ("mempoolalloc", 32768-byte bubbles), guarded
// by a mutex. Requests that are not one node go to the heap.
void* AllocateNode(size_t size);
void DeallocateNode(void* node, size_t size);

template <class T> class NodeAllocator
{
public:
    typedef T value_type;
    template <class U> struct rebind
    {
        typedef NodeAllocator<U> other;
    };
    NodeAllocator() noexcept = default;
    template <class U> NodeAllocator(const NodeAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateNode(n * sizeof(T))); }
    void deallocate(T* pointer, size_t n) { DeallocateNode(pointer, n * sizeof(T)); }
    template <class U> bool operator==(const NodeAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const NodeAllocator<U>&) const { return false; }
};
} // namespace DelayedCallDetail

class DelayedCallManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(DelayedCallManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(DelayedCallManager)

public:
    // One pending call.
    struct Callback
    {
        float time = 0.0f; // due time, seconds of game time
        int earliestFrame =
            -1; // -1, or (kWaitForNextFrame) the frame count + 1 at registration or last repeat
        float repeatRate = 0.0f; // added to time at each repeat
        bool repeat = false;     // repeatRate is not 0
        void* userData = nullptr;
        DelayedCall* call = nullptr;
        CleanupUserData* cleanup = nullptr;
        PPtr<Object> object;
        int mode = 0;      // DelayedCallMode bits
        int timeStamp = 0; // the pass counter at registration
    };

    // Orders by time only; NaN times sort after every number (they never come due) so that a NaN
    // delay cannot break the ordering of the set.
    struct EarlierTime
    {
        bool operator()(const Callback& a, const Callback& b) const
        {
            if (a.time != a.time)
                return false;
            if (b.time != b.time)
                return true;
            return a.time < b.time;
        }
    };
    typedef std::multiset<Callback, EarlierTime, DelayedCallDetail::NodeAllocator<Callback>> Container;

    DelayedCallManager(BaseAllocator* allocator, ObjectCreationMode mode);
    // Runs ClearAll.
    ~DelayedCallManager() override;

    // Inserts a call due at the current time + `delay` (0 counts as -1) and answers its position.
    // The object is kept by instance ID.
    Container::iterator CallDelayed(DelayedCall* call, PPtr<Object> object, float delay, void* userData,
                                    float repeatRate, CleanupUserData* cleanup, int mode);
    // Runs one pass for the frame point(s) in `modeMask`.
    virtual void Update(int modeMask);

    // Removes every pending call of the object with that callback for which `match` is null or
    // answers true for (call's user data, matchData).
    void CancelCallDelayed(PPtr<Object> object, DelayedCall* call, ShouldCancelCall* match, void* matchData);
    // Removes every pending call of the object whose callback is `callA` or `callB`.
    void CancelCallDelayed2(PPtr<Object> object, DelayedCall* callA, DelayedCall* callB);
    // Removes every pending call of the object.
    void CancelAllCallDelayed(PPtr<Object> object);
    // Whether a pending call matches as for CancelCallDelayed.
    bool HasDelayedCall(PPtr<Object> object, DelayedCall* call, ShouldCancelCall* match,
                        void* matchData) const;
    // Runs every pending call's cleanup (when it has a cleanup and user data) and empties the set.
    void ClearAll();

    size_t GetPendingCallCount() const { return m_CallObjects.size(); }
    const Container& GetPendingCalls() const { return m_CallObjects; }

private:
    // Erases one entry, first moving the pass's next position past it.
    void EraseEntry(Container::iterator entry);
    // Erases every entry the predicate selects, then runs their cleanups (so that a cleanup which
    // calls back into the manager never meets a half-walked set).
    template <class Predicate> void RemoveMatching(Predicate selects);

    Container m_CallObjects;
    Container::iterator m_NextIterator; // next call of the pass in progress
    int m_TimeStamp = 0;                // pass counter
    // RemoveMatching's list of cleanups, kept with its storage.
    std::vector<std::pair<CleanupUserData*, void*>> m_CleanupScratch;
};

// The operations of the manager of slot 9 (GetDelayedCallManager(), ManagerContext.h), for callers
// that do not hold the manager.
DelayedCallManager::Container::iterator CallDelayed(DelayedCall* call, PPtr<Object> object, float delay,
                                                    void* userData, float repeatRate,
                                                    CleanupUserData* cleanup, int mode);
void CancelCallDelayed(PPtr<Object> object, DelayedCall* call, ShouldCancelCall* match, void* matchData);
void CancelCallDelayed2(PPtr<Object> object, DelayedCall* callA, DelayedCall* callB);
void CancelAllCallDelayed(PPtr<Object> object);
// Gives the base classes' delayed-call hook (SetCallDelayedHook, GameObjectUtility.h) to CallDelayed
// above. The player's start-up calls it.
void InstallDelayedCallHooks();
bool HasDelayedCall(PPtr<Object> object, DelayedCall* call, ShouldCancelCall* match, void* matchData);

// Nothing is saved: the manager transfers only its base.
template <class TransferFunction> void DelayedCallManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
