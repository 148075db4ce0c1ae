// Runtime/Dynamics/MeshCooking.h
// Cooking a mesh's collision triangles for the physics kit, and the memory stream the cooked bytes
// pass through. A cook uses only the mesh, a new stream and the kit's stateless cooker, so it may run
// on the loading thread; kit meshes are made from the streams and released on the main thread.
//
// The mesh hooks (Runtime/Filters/Mesh/MeshHooks.h) are the physics area's entries: a stream cooked at
// load, the kit mesh loaded from it, the stream's deletion (it frees the stream, never a kit mesh) and
// a cached kit mesh's release.
#pragma once
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/TransformType.h"

#include <cstdint>

class Mesh;

// The kit's byte channel over one memory buffer. Given a buffer it reads and writes that buffer (not
// owned); given null it allocates `size` bytes and owns them. Reads stop at the bytes written (a read
// past them copies nothing, leaves the position and yields zeros); a store that would reach the
// capacity grows the buffer by 4096 bytes, or by twice the length when that is larger than 4096.
class MemoryStream final : public PhysicsKit::Stream
{
public:
    MemoryStream(void* buffer, uint32_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    bool ReadBuffer(void* destination, uint32_t length) override;
    void StoreBuffer(const void* source, uint32_t length) override;
    uint8_t ReadByte() { return ReadValue<uint8_t>(); }
    uint16_t ReadWord() { return ReadValue<uint16_t>(); }
    uint32_t ReadDword() { return ReadValue<uint32_t>(); }
    float ReadFloat() { return ReadValue<float>(); }
    double ReadDouble() { return ReadValue<double>(); }
    void StoreByte(uint8_t value) { StoreBuffer(&value, sizeof(value)); }
    void StoreWord(uint16_t value) { StoreBuffer(&value, sizeof(value)); }
    void StoreDword(uint32_t value) { StoreBuffer(&value, sizeof(value)); }
    void StoreFloat(float value) { StoreBuffer(&value, sizeof(value)); }
    void StoreDouble(double value) { StoreBuffer(&value, sizeof(value)); }

    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetWritePosition() const { return m_WritePosition; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }
    void Rewind() { m_ReadPosition = 0; }

private:
    // Zero when the bytes written run out.
    template <class T> T ReadValue()
    {
        T value{};
        ReadBuffer(&value, sizeof(value));
        return value;
    }

    bool m_OwnsMemory;
    uint32_t m_ReadPosition = 0;
    uint32_t m_WritePosition = 0;
    uint32_t m_Capacity;
    uint8_t* m_Memory;
};

// Cooks the mesh's first collision-vertex-count vertices and its collision triangles into the stream,
// the points through `scale` when the type has a scale bit (2 or 4), the winding turned when it has
// the mirror bit 8. False with no shape to make (fewer than three indices, no collision vertices); a
// vertex count past the vertices or an index past the count is refused with one log line.
bool CreateTriangleMeshStream(const Mesh& mesh, bool convex, const Matrix4x4f& scale, TransformType type,
                              MemoryStream& stream);
// The kit mesh (PhysicsKit::ConvexMesh or TriangleMesh) cooked from the mesh, or null.
void* CreateKitCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& scale, TransformType type);
void ReleaseKitCollisionMesh(void* kitMesh, bool convex);

// Fills the physics entries of the mesh hooks.
void InstallMeshCookingHooks();
