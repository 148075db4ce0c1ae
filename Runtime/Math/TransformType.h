// Classification of a transform's scale as a bit set. A single transform is one of 1, 2, 4 or
// 12; types accumulated over a parent chain are any OR of them. Consumers test single bits.
#pragma once

enum TransformType
{
    kScaleIdentity = 1,   // scale (1, 1, 1) within 1e-4
    kScaleUniform = 2,    // three equal positive components, not 1
    kScaleNonUniform = 4, // components differ, or the common value is 0 or negative
    kScaleNegative = 8,   // with 4: some component is 0 or negative; for a world matrix: it mirrors
};

inline TransformType operator|(TransformType a, TransformType b)
{
    return static_cast<TransformType>(static_cast<int>(a) | static_cast<int>(b));
}
inline TransformType& operator|=(TransformType& a, TransformType b)
{
    a = a | b;
    return a;
}
