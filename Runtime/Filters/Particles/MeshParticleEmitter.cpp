/*
 * Places newly added particles on the first sub-mesh of a mesh; ParticleEmitter::Emit calls
 * SetupParticles after growing the array. Unusable meshes are rejected first, then raw pointers
 * and counts go into a MeshSource and one of four placement modes runs, with a shared fill step
 * for position, motion, colour, size and bounds. The modes draw from one generator, so the order
 * of the draws decides the sequence and has to stay as it is. The vertex cursor carries the
 * ordered walk from one call to the next.
 */
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/RandomDirections.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(MeshParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)

namespace
{
// Redraws of a strip position that ran off the strip's end before the first proper triangle is taken.
constexpr int kStripRedraws = 16;

// A triangle that repeats an index has no area, so particles placed on it would gather on a line
// or a point.
bool IsDegenerate(UInt16 a, UInt16 b, UInt16 c)
{
    return a == b || b == c || a == c;
}

struct SurfacePoint
{
    Vector3f position;
    Vector3f normal;
};

// Borrowed view of the mesh data for one SetupParticles call. It owns nothing, so the mesh arrays
// must stay in place while it is in use.
struct MeshSource
{
    const Vector3f* vertices = nullptr;
    const Vector3f* normals = nullptr; // null: the mesh has none
    const UInt16* indices = nullptr;
    unsigned vertexCount = 0;
    unsigned indexCount = 0;
    unsigned triangleCount = 0;
    int firstProperStripEnd = -1; // index position of the last corner of the strip's first proper triangle

    SurfacePoint Vertex(unsigned i) const
    {
        return {vertices[i], normals != nullptr ? normals[i] : Vector3f::zero};
    }
    // The weights must sum to 1 for the point to lie on the triangle, and the indices must have
    // passed Valid, as nothing is checked here. The blended normal is generally shorter than 1;
    // fill normalizes it later.
    SurfacePoint Blend(unsigned i0, unsigned i1, unsigned i2, const Vector3f& w) const
    {
        SurfacePoint p;
        p.position = w.x * vertices[i0] + w.y * vertices[i1] + w.z * vertices[i2];
        p.normal =
            normals != nullptr ? w.x * normals[i0] + w.y * normals[i1] + w.z * normals[i2] : Vector3f::zero;
        return p;
    }
};

bool Valid(const MeshSource& source, unsigned i0, unsigned i1, unsigned i2)
{
    return i0 < source.vertexCount && i1 < source.vertexCount && i2 < source.vertexCount;
}
} // namespace

// Two draws give a point in the unit square, and one beyond the diagonal is mirrored back, which
// keeps the spread even without a redraw. For example 0.75 and 0.5 sum to 1.25, so they become
// 0.25 and 0.5 and the third weight is 0.25.
Vector3f RandomBarycentricCoord(Rand& rand)
{
    float a = rand.GetFloat();
    float b = rand.GetFloat();
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    return Vector3f(a, b, 1.0f - a - b);
}

MeshParticleEmitter::MeshParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode)
    : ParticleEmitter(allocator, mode)
{
}

// The assigned mesh and the walk position are left as they are.
void MeshParticleEmitter::Reset()
{
    Super::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

// Fills the slots from firstIndex to the end of the array; those below it hold older particles and
// stay untouched.
void MeshParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset,
                                         const Matrix3x3f& rotation, int firstIndex)
{
    const size_t first = static_cast<size_t>(firstIndex);
    // Particles that cannot be placed are dropped rather than left unset.
    auto dropNew = [&] { particles.resize(first); };
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetSubMeshes()[0].indexCount == 0)
        return dropNew();
    if (!mesh->GetUse16BitIndices())
    {
        ErrorString(
            "Mesh particle emitter requires 16 bit index buffers. Please use a mesh with fewer vertices.");
        return dropNew();
    }
    MeshSource source;
    source.vertexCount = mesh->GetVertexCount();
    source.vertices = source.vertexCount > 0 ? mesh->GetVertices().data() : nullptr;
    // A normal array shorter than the vertex array would be read past its end, so it counts as
    // missing.
    if (!mesh->GetNormals().empty() && mesh->GetNormals().size() >= source.vertexCount)
        source.normals = mesh->GetNormals().data();
    const SubMesh& subMesh = mesh->GetSubMeshes()[0];
    source.indices = mesh->GetSubMeshBuffer16(0);
    source.indexCount = subMesh.indexCount;
    source.triangleCount = subMesh.triangleCount;
    if (source.vertexCount == 0)
        return dropNew();

    Transform* transform = QueryComponent<Transform>();
    Matrix4x4f scaleDelta = Matrix4x4f::identity;
    if (transform != nullptr)
        transform->CalculateTransformMatrixScaleDelta(scaleDelta);
    // Points are scaled first and rotated after, so normals need the inverse transpose of that
    // product; under uneven scale a plain multiply would tilt them off the surface.
    Matrix3x3f normalMatrix = rotation * Matrix3x3f(scaleDelta);
    normalMatrix.InvertTranspose();

    TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    Rand& rand = gMeshEmitterRand;

    // Callers set the energy before this step. The velocity is assigned ahead of AddRandomMotion
    // because that call adds to it.
    auto fill = [&](Particle& p, const SurfacePoint& point)
    {
        const Vector3f w = scaleDelta.MultiplyPoint3(point.position);
        const Vector3f normal = NormalizeSafe(normalMatrix.MultiplyVector3(point.normal));
        p.position = RandomBirthPosition(rand, deltaTime, velocityOffset);
        p.position += rotation.MultiplyVector3(w);
        const float speed = RangedRandom(rand, m_MinNormalVelocity, m_MaxNormalVelocity);
        p.velocity = velocityOffset + speed * normal;
        AddRandomMotion(rand, p, rotation);
        p.color = ColorRGBA32(255, 255, 255, 255);
        p.size = RangedRandom(rand, m_MinSize, m_MaxSize);
        m_PrivateInfo.aabb.Encapsulate(p.position);
    };

    if (m_Systematic)
    {
        // A mesh swapped for one with fewer vertices can leave the cursor out of range, so the
        // walk starts over. With 3 vertices, 5 particles from cursor 0 land on 0, 1, 2, 0, 1 and
        // the next call begins at 2.
        if (m_VertexCursor < 0 || static_cast<unsigned>(m_VertexCursor) >= source.vertexCount)
            m_VertexCursor = 0;
        for (size_t i = first; i < particles.size(); ++i)
        {
            InitParticleEnergy(rand, particles[i], deltaTime);
            fill(particles[i], source.Vertex(static_cast<unsigned>(m_VertexCursor)));
            if (static_cast<unsigned>(++m_VertexCursor) >= source.vertexCount)
                m_VertexCursor = 0;
        }
        return;
    }
    if (m_InterpolateTriangles && subMesh.isTriStrip != 0)
    {
        // The triangle ending at index position k uses k-2, k-1 and k, so k starts at 2. For
        // indices 5 5 6 7, k = 2 is degenerate and k = 3 gives 5 6 7, so 3 becomes the fallback
        // that lets the search below finish.
        for (unsigned k = 2; k < source.indexCount; ++k)
        {
            const UInt16* c = source.indices + k - 2;
            if (!IsDegenerate(c[0], c[1], c[2]) && Valid(source, c[0], c[1], c[2]))
            {
                source.firstProperStripEnd = static_cast<int>(k);
                break;
            }
        }
        if (source.firstProperStripEnd < 0)
            return dropNew();
        for (size_t i = first; i < particles.size(); ++i)
        {
            InitParticleEnergy(rand, particles[i], deltaTime);
            unsigned k = static_cast<unsigned>(RangedRandom(rand, 2, static_cast<int>(source.indexCount)));
            int redraws = 0;
            // Ends because a rejected pass either advances k or counts a redraw, and the fallback
            // passes the test.
            for (;;)
            {
                const UInt16* c = source.indices + k - 2;
                if (!IsDegenerate(c[0], c[1], c[2]) && Valid(source, c[0], c[1], c[2]))
                    break;
                if (++k < source.indexCount)
                    continue;
                // Off the strip's end: draw again a few times, then take the first proper triangle.
                if (++redraws <= kStripRedraws)
                    k = static_cast<unsigned>(RangedRandom(rand, 2, static_cast<int>(source.indexCount)));
                else
                    k = static_cast<unsigned>(source.firstProperStripEnd);
            }
            const UInt16* c = source.indices + k - 2;
            fill(particles[i], source.Blend(c[0], c[1], c[2], RandomBarycentricCoord(rand)));
        }
        return;
    }
    if (m_InterpolateTriangles)
    {
        // The smaller count keeps three indices behind each triangle: 4 triangles with 10 indices
        // yield 3.
        const unsigned triangles = std::min(source.triangleCount, source.indexCount / 3);
        if (triangles == 0)
            return dropNew();
        for (size_t i = first; i < particles.size(); ++i)
        {
            InitParticleEnergy(rand, particles[i], deltaTime);
            const unsigned k = static_cast<unsigned>(RangedRandom(rand, 0, static_cast<int>(triangles)));
            const UInt16* c = source.indices + 3 * k;
            // Drawn before the validity test, so a bad triangle uses up as many random numbers as
            // a good one.
            const Vector3f weights = RandomBarycentricCoord(rand);
            if (Valid(source, c[0], c[1], c[2]))
                fill(particles[i], source.Blend(c[0], c[1], c[2], weights));
            else
                fill(particles[i], source.Vertex(0));
        }
        return;
    }
    // Here the vertex is drawn before the energy, the reverse of the triangle modes.
    for (size_t i = first; i < particles.size(); ++i)
    {
        const unsigned vertex =
            static_cast<unsigned>(RangedRandom(rand, 0, static_cast<int>(source.vertexCount)));
        InitParticleEnergy(rand, particles[i], deltaTime);
        fill(particles[i], source.Vertex(vertex));
    }
}
