// Axis-aligned boxes and the operations that keep a transformed box axis-aligned by growing
// its extents.
// `AABB`: center and extent (half sizes, expected non-negative), two Vector3f, 24 bytes;
// serialized as "AABB" with members "m_Center", "m_Extent". `MinMaxAABB`: the same box by its
// corners. Pure value operations, any thread.
#pragma once
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/TransformType.h"
#include "Runtime/Math/Vector3.h"

class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f& GetCenter() { return m_Center; }
    Vector3f& GetExtent() { return m_Extent; }
    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent)
    {
        m_Center = center;
        m_Extent = extent;
    }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // True when every coordinate lies within center - extent .. center + extent, faces included.
    bool IsInside(const Vector3f& point) const;
    // Grows the box to contain the point.
    void Encapsulate(const Vector3f& point);

    bool operator==(const AABB& other) const
    {
        return m_Center == other.m_Center && m_Extent == other.m_Extent;
    }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
    static const char* GetTypeString() { return "AABB"; }
};

class MinMaxAABB
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    // An empty box (min +infinity, max -infinity), ready for Encapsulate.
    MinMaxAABB() { Init(); }
    MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) { FromAABB(box); }

    void Init()
    {
        m_Min = Vector3f::infinityVec;
        m_Max = -Vector3f::infinityVec;
    }
    // min = center - extent, max = center + extent.
    void FromAABB(const AABB& box)
    {
        m_Min = box.m_Center - box.m_Extent;
        m_Max = box.m_Center + box.m_Extent;
    }
    void Encapsulate(const Vector3f& point)
    {
        m_Min = Min(m_Min, point);
        m_Max = Max(m_Max, point);
    }
    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
};

// Squared distance from the point to the box; 0 inside.
float CalculateSqrDistance(const Vector3f& point, const AABB& box);

// The point of the box nearest to `point` and its squared distance (the point itself and 0
// when it lies inside).
void CalculateClosestPoint(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance);

// Extents of a box carried through the matrix: component i = sum over j of |m(i,j) e[j]|.
Vector3f RotateExtents(const Vector3f& extent, const Matrix3x3f& rotation);
Vector3f RotateExtents(const Vector3f& extent, const Matrix4x4f& rotation);

// The axis-aligned box around the transformed box. The transform type does not change the
// result.
void TransformAABB(const AABB& box, const Matrix4x4f& m, TransformType type, AABB& result);
void TransformAABB(const AABB& box, const Matrix3x3f& m, AABB& result);
// Through the rotation q, then the position p.
void TransformAABB(const AABB& box, const Quaternionf& rotation, const Vector3f& position, AABB& result);
// Into the frame placed at p with rotation q (the inverse of the previous).
void InverseTransformAABB(const AABB& box, const Quaternionf& rotation, const Vector3f& position,
                          AABB& result);
