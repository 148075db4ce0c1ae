// Values of fixed-function state that are either literals or refer to a material property; they
// are resolved at the time a pass is applied through the property lookups (shaderprops).
#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace Vorlex
{
class PropertySheet;

struct FloatVal
{
    float val = 0.0f;
    FastPropertyName name; // -1 for a literal

    FloatVal() = default;
    explicit FloatVal(float v) : val(v) {}

    void SetVal(float v)
    {
        val = v;
        name = FastPropertyName();
    }
    // Refers to the property; the stored value stays.
    void SetVar(FastPropertyName n) { name = n; }
    float ToFloat(const PropertySheet* sheet) const;
};

struct VectorVal
{
    FloatVal val[4];
    FastPropertyName name; // whole-vector property, -1 for none

    void Set(const FloatVal& x, const FloatVal& y, const FloatVal& z, const FloatVal& w);
    void Set(float x, float y, float z, float w);
    // With the whole-vector name set, that property; otherwise each component.
    Vector4f Get(const PropertySheet* sheet) const;
};

struct MatrixVal
{
    Matrix4x4f val = Matrix4x4f::identity;
    FastPropertyName name;

    // Its own matrix when the name is -1, else the property.
    const Matrix4x4f& GetValue(const PropertySheet* sheet) const;
};
} // namespace Vorlex
