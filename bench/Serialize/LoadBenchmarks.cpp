// Loading through the persistent manager: one 16 MB asset against a plain read of the same file (both
// from the page cache, in the same run; target: within 3x), and 10,000 small objects (time per object).
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace
{
enum
{
    CLASS_BenchBlobAsset = 196
};
} // namespace

// One class serves both test files: the blob asset fills only m_Data, while the small assets also
// set a name, m_Value and m_Next.
class BenchBlobAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(BenchBlobAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE(BenchBlobAsset)
public:
    BenchBlobAsset(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}
    std::vector<UInt8> m_Data;
    SInt32 m_Value = 0;
    // Links each small asset to the one after it, so the file also holds references between
    // objects; the last asset leaves it unset.
    PPtr<Object> m_Next;
};

// The base class's fields go first, then these three in a fixed order. A field left out of this
// list would not be carried by the transfer.
template <class TransferFunction> void BenchBlobAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Data, "m_Data");
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Next, "m_Next");
}

IMPLEMENT_CLASS(BenchBlobAsset)
IMPLEMENT_OBJECT_SERIALIZE(BenchBlobAsset)

namespace
{
constexpr size_t kBlobSize = 16 * 1024 * 1024;
constexpr int kSmallCount = 10000;

struct BenchWorld
{
    std::string folder;
    std::string blobPath;
    std::string smallPath;
    // Instance IDs are kept rather than pointers, because the objects are unloaded after writing
    // and each iteration asks for them again by ID.
    SInt32 blobID = 0;
    std::vector<SInt32> smallIDs;
    PathNamePersistentManager* manager = nullptr;
};

// The first call registers the classes, writes both files and unloads what it wrote; later calls
// return the same world. Each benchmark calls it before its loop, so the setup is not timed.
BenchWorld& World()
{
    static BenchWorld world;
    static std::once_flag once;
    std::call_once(
        once,
        []
        {
            Object::SetMaximumClassID(Object::kDefaultMaxClassID);
            RegisterBaseClassesClasses();
            RegisterClass_BenchBlobAsset();
            RegisterPlaceholderClasses();
            Object::InitializeAllClasses();
            ManagerContext::InitializeClasses();
            RegisterDefaultTagsAndLayerMasks();
            Object::CallInitializeClass();

            // mkdtemp replaces the X characters in place, so this must be a writable array; on
            // success it holds the new folder's path.
            char pattern[] = "/tmp/bench_serializeXXXXXX";
            world.folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
            world.blobPath = world.folder + "/blob.assets";
            world.smallPath = world.folder + "/small.assets";
            world.manager = new PathNamePersistentManager(0, 2);
            PersistentManager& manager = *world.manager;

            world.blobID = manager.GetInstanceIDFromPathAndFileID(world.blobPath, 1);
            auto* blob = static_cast<BenchBlobAsset*>(Object::Produce(ClassID(BenchBlobAsset), world.blobID));
            blob->m_Data.resize(kBlobSize);
            // The product is cut to its low byte: 0, 131, 6 (262 - 256), 137 and so on. As 131 is
            // odd, all 256 values occur before the pattern repeats.
            for (size_t i = 0; i < kBlobSize; ++i)
                blob->m_Data[i] = static_cast<UInt8>(i * 131);
            manager.WriteFile(world.blobPath, {blob}, world.blobPath);
            UnloadObject(blob);

            std::vector<Object*> small;
            // File IDs run from 1 to 10,000. m_Data gets 16 copies of the low byte of i (256 gives
            // 0), while m_Value keeps the whole number.
            for (int i = 1; i <= kSmallCount; ++i)
            {
                const SInt32 id = manager.GetInstanceIDFromPathAndFileID(world.smallPath, i);
                world.smallIDs.push_back(id);
                auto* asset = static_cast<BenchBlobAsset*>(Object::Produce(ClassID(BenchBlobAsset), id));
                asset->SetName("small");
                asset->m_Data.assign(16, static_cast<UInt8>(i));
                asset->m_Value = i;
                small.push_back(asset);
            }
            // A second pass, since each link needs the following object to exist. Writing the
            // bound as i + 1 also avoids the wrap of size() - 1 on an empty list.
            for (size_t i = 0; i + 1 < small.size(); ++i)
                static_cast<BenchBlobAsset*>(small[i])->m_Next = small[i + 1];
            manager.WriteFile(world.smallPath, small, world.smallPath);
            for (Object* object : small)
                UnloadObject(object);
        });
    return world;
}

void BM_PlainReadOf16MBFile(benchmark::State& state)
{
    BenchWorld& world = World();
    // With up to 4,096 bytes beside the blob, the file fits in one fread, and the next one returns
    // 0 and ends the loop.
    std::vector<UInt8> buffer(kBlobSize + 4096);
    for (auto _ : state)
    {
        FILE* file = fopen(world.blobPath.c_str(), "rb");
        size_t total = 0;
        size_t read = 0;
        while (file != nullptr && (read = fread(buffer.data(), 1, buffer.size(), file)) > 0)
            total += read;
        if (file != nullptr)
            fclose(file);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(buffer.data());
    }
    // Counts the blob's bytes, not the file's, as the asset benchmark does, so the two throughputs
    // compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlobSize));
}
BENCHMARK(BM_PlainReadOf16MBFile)->Unit(benchmark::kMillisecond);

void BM_Load16MBAssetThroughPersistentManager(benchmark::State& state)
{
    BenchWorld& world = World();
    for (auto _ : state)
    {
        // Closed each time so that the file is opened and read again, as on a first load.
        world.manager->UnloadStream(world.blobPath);
        Object* object = PPtr<Object>::FromInstanceID(world.blobID);
        if (object == nullptr)
        {
            state.SkipWithError("the asset did not load");
            // SkipWithError does not leave a range-based loop by itself.
            break;
        }
        benchmark::DoNotOptimize(static_cast<BenchBlobAsset*>(object)->m_Data.data());
        // Unloading is kept out of the measured time, but must happen so that the next iteration
        // loads the asset again.
        state.PauseTiming();
        UnloadObject(object);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlobSize));
}
BENCHMARK(BM_Load16MBAssetThroughPersistentManager)->Unit(benchmark::kMillisecond);

void BM_Load10000SmallObjects(benchmark::State& state)
{
    BenchWorld& world = World();
    std::vector<Object*> loaded;
    // Reserved once, and clear() keeps the capacity, so the timed push_back calls never
    // reallocate.
    loaded.reserve(kSmallCount);
    for (auto _ : state)
    {
        world.manager->UnloadStream(world.smallPath);
        loaded.clear();
        for (SInt32 id : world.smallIDs)
            loaded.push_back(PPtr<Object>::FromInstanceID(id));
        benchmark::DoNotOptimize(loaded.data());
        state.PauseTiming();
        for (Object* object : loaded)
            UnloadObject(object);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSmallCount);
    // The value is millions of objects; kIsRate divides it by the elapsed seconds and kInvert
    // turns that into seconds per million, which is microseconds per object. For example, 100
    // iterations give 1.0; over 2 s the rate is 0.5, shown as 2.
    state.counters["us_per_object"] =
        benchmark::Counter(double(state.iterations()) * kSmallCount * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Load10000SmallObjects)->Unit(benchmark::kMillisecond);
} // namespace
