// The precision rule of the managed math, on many seeded inputs: each managed result is bit for bit
// the expression evaluated in double and rounded to single at every store, argument and return (the
// emulations below), and where the engine's native math computes the same operation in single
// precision, the two agree within 2 units in the last place. The native comparison takes only results
// whose terms do not cancel (the result keeps at least 90% of the summed magnitudes of its terms):
// where they cancel, the single-precision error is not bounded in units of the result. Even without
// cancellation a single-precision sum of four products reaches 3 units in rare cases (about one in
// 400,000 random ones); the fixed inputs here are not among them.
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "tests/MathScripts/MathTestSupport.h"

#include <cmath>
#include <cstring>

using namespace MathTest;

namespace
{
float F(double value)
{
    return static_cast<float>(value);
}

// A fixed sequence of floats in [-2, 2].
class Inputs
{
public:
    float Next()
    {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        return static_cast<float>((m_State >> 8) * (4.0 / 16777216.0) - 2.0);
    }
    // The order of a call's arguments is unspecified (GCC takes the last first, clang the first): draw
    // them one by one, last component first, so that every compiler checks the same inputs.
    Vector3f NextVector()
    {
        const float z = Next();
        const float y = Next();
        const float x = Next();
        return Vector3f(x, y, z);
    }
    Quaternionf NextQuaternion()
    {
        const float w = Next();
        const float z = Next();
        const float y = Next();
        const float x = Next();
        return Quaternionf(x, y, z, w);
    }
    Matrix4x4f NextMatrix()
    {
        Matrix4x4f m;
        for (int i = 0; i < 16; ++i)
            m[i] = Next();
        return m;
    }

private:
    uint32_t m_State = 0x2545F491u;
};

// One float result of an operation: what the managed member gave, what the rule says it must be, what
// the native math gave (NaN when it has no such operation) and the magnitude of the terms summed.
struct Result
{
    float managed;
    float rule;
    float native;
    double terms;
};

class PrecisionCheck
{
public:
    // `singleDiffers`: a multi-step expression, for which some input must give a native result other
    // than the managed one (else the inputs would not tell double from single evaluation).
    explicit PrecisionCheck(const char* name, bool singleDiffers = true)
        : m_Name(name), m_SingleDiffers(singleDiffers)
    {
    }
    ~PrecisionCheck()
    {
        EXPECT_GE(m_Compared, 50) << m_Name << ": too few results without cancellation";
        // The inputs exercise the rule: single-precision evaluation gives a different result somewhere.
        if (m_HasNative && m_SingleDiffers)
        {
            EXPECT_GT(m_NativeDiffers, 0) << m_Name << ": no input tells double from single evaluation";
        }
    }

    void Check(const Result& r, int sample)
    {
        uint32_t managedBits = 0, ruleBits = 0;
        std::memcpy(&managedBits, &r.managed, 4);
        std::memcpy(&ruleBits, &r.rule, 4);
        EXPECT_EQ(managedBits, ruleBits)
            << m_Name << " sample " << sample << ": " << r.managed << " instead of " << r.rule;
        if (std::isnan(r.native))
        {
            ++m_Compared;
            return;
        }
        m_HasNative = true;
        if (r.native != r.managed)
            ++m_NativeDiffers;
        if (std::fabs(r.managed) < 0.9 * r.terms)
            return;
        ++m_Compared;
        EXPECT_LE(UlpDistance(r.managed, r.native), 2)
            << m_Name << " sample " << sample << ": managed " << r.managed << ", native " << r.native;
    }

private:
    const char* m_Name;
    int m_Compared = 0;
    int m_NativeDiffers = 0;
    bool m_SingleDiffers;
    bool m_HasNative = false;
};

const int kSamples = 400;
const float kNoNative = NAN;

double AbsDot(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(double(a.x) * b.x) + std::fabs(double(a.y) * b.y) + std::fabs(double(a.z) * b.z);
}

float RuleDot(const Vector3f& a, const Vector3f& b)
{
    return F(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

float RuleMagnitude(const Vector3f& v)
{
    return F(std::sqrt(double(RuleDot(v, v))));
}
} // namespace

TEST(MonoMathPrecision, VectorOperations)
{
    Inputs in;
    PrecisionCheck dot("Vector3.Dot"), cross("Vector3.Cross"), magnitude("Vector3.magnitude"),
        normalize("Vector3.Normalize"), lerp("Vector3.Lerp"), moveTowards("Vector3.MoveTowards"),
        distance("Vector3.Distance"), angle("Vector3.Angle");
    for (int i = 0; i < kSamples; ++i)
    {
        Vector3f a = in.NextVector(), b = in.NextVector();
        const float t = std::fabs(in.Next()) * 0.5f;
        const float step = std::fabs(in.Next()) * 0.1f;

        dot.Check({Call<float>("QueltEngine.Vector3:Dot(Vector3,Vector3)", a, b), RuleDot(a, b), Dot(a, b),
                   AbsDot(a, b)},
                  i);

        const Vector3f c = Call<Vector3f>("QueltEngine.Vector3:Cross(Vector3,Vector3)", a, b);
        const Vector3f nativeCross = Cross(a, b);
        for (int k = 0; k < 3; ++k)
        {
            const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
            cross.Check({c[k], F(double(a[k1]) * b[k2] - double(a[k2]) * b[k1]), nativeCross[k],
                         std::fabs(double(a[k1]) * b[k2]) + std::fabs(double(a[k2]) * b[k1])},
                        i);
        }

        magnitude.Check(
            {CallOn<float>("QueltEngine.Vector3:get_magnitude()", a), RuleMagnitude(a), Magnitude(a), 0}, i);

        const Vector3f n = Call<Vector3f>("QueltEngine.Vector3:Normalize(Vector3)", a);
        const float length = RuleMagnitude(a);
        for (int k = 0; k < 3; ++k)
            normalize.Check({n[k], F(double(a[k]) / length), NormalizeSafe(a)[k], std::fabs(a[k] / length)},
                            i);

        // Lerp: a + (b - a) t per component; the native form is a (1 - t) + b t.
        const Vector3f l = Call<Vector3f>("QueltEngine.Vector3:Lerp(Vector3,Vector3,single)", a, b, t);
        for (int k = 0; k < 3; ++k)
            lerp.Check({l[k], F(a[k] + (double(b[k]) - a[k]) * t), Lerp(a, b, t)[k],
                        std::fabs(a[k]) * (1 - t) + std::fabs(b[k]) * t},
                       i);

        // MoveTowards: each step a Vector3 operator, so every intermediate vector is rounded.
        const Vector3f m =
            Call<Vector3f>("QueltEngine.Vector3:MoveTowards(Vector3,Vector3,single)", a, b, step);
        const Vector3f d(F(double(b.x) - a.x), F(double(b.y) - a.y), F(double(b.z) - a.z));
        const float dLength = RuleMagnitude(d);
        for (int k = 0; k < 3; ++k)
        {
            const float unit = F(double(d[k]) / dLength);
            const float scaled = F(double(unit) * step);
            moveTowards.Check({m[k], F(double(a[k]) + scaled), MoveTowards(a, b, step)[k],
                               std::fabs(a[k]) + std::fabs(scaled)},
                              i);
        }

        distance.Check({Call<float>("QueltEngine.Vector3:Distance(Vector3,Vector3)", a, b), RuleMagnitude(d),
                        Magnitude(a - b), 0},
                       i);

        // Angle: the normalised copies' dot product, clamped, through Acos, times 57.29578.
        const Vector3f na(F(double(a.x) / length), F(double(a.y) / length), F(double(a.z) / length));
        const float lengthB = RuleMagnitude(b);
        const Vector3f nb(F(double(b.x) / lengthB), F(double(b.y) / lengthB), F(double(b.z) / lengthB));
        const float cosine = std::fmin(1.0f, std::fmax(-1.0f, RuleDot(na, nb)));
        angle.Check({Call<float>("QueltEngine.Vector3:Angle(Vector3,Vector3)", a, b),
                     F(double(F(std::acos(double(cosine)))) * 57.29578f), kNoNative, 0},
                    i);
    }
}

TEST(MonoMathPrecision, QuaternionOperations)
{
    Inputs in;
    PrecisionCheck product("Quaternion * Quaternion"), rotate("Quaternion * Vector3"), dot("Quaternion.Dot");
    for (int i = 0; i < kSamples; ++i)
    {
        const Quaternionf a = NormalizeSafe(in.NextQuaternion()), b = NormalizeSafe(in.NextQuaternion());
        const Vector3f v = in.NextVector();

        // Each component is one expression of four products, which are exact in double.
        const Quaternionf p =
            Call<Quaternionf>("QueltEngine.Quaternion:op_Multiply(Quaternion,Quaternion)", a, b);
        const Quaternionf nativeProduct = a * b;
        const double products[4][4] = {
            {double(a.w) * b.x, double(a.x) * b.w, double(a.y) * b.z, -double(a.z) * b.y},
            {double(a.w) * b.y, double(a.y) * b.w, double(a.z) * b.x, -double(a.x) * b.z},
            {double(a.w) * b.z, double(a.z) * b.w, double(a.x) * b.y, -double(a.y) * b.x},
            {double(a.w) * b.w, -double(a.x) * b.x, -double(a.y) * b.y, -double(a.z) * b.z}};
        for (int k = 0; k < 4; ++k)
        {
            double sum = 0, terms = 0;
            for (double e : products[k])
            {
                sum += e;
                terms += std::fabs(e);
            }
            product.Check({p[k], F(sum), nativeProduct[k], terms}, i);
        }

        dot.Check({Call<float>("QueltEngine.Quaternion:Dot(Quaternion,Quaternion)", a, b),
                   F(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w),
                   Dot(a, b),
                   std::fabs(double(a.x) * b.x) + std::fabs(double(a.y) * b.y) +
                       std::fabs(double(a.z) * b.z) + std::fabs(double(a.w) * b.w)},
                  i);

        // The nine rotation terms are stores (rounded); each result component is one expression.
        const Vector3f r = Call<Vector3f>("QueltEngine.Quaternion:op_Multiply(Quaternion,Vector3)", a, v);
        const Vector3f nativeRotated = a * v;
        const float x2 = a.x * 2, y2 = a.y * 2, z2 = a.z * 2;
        const float xx = a.x * x2, yy = a.y * y2, zz = a.z * z2, xy = a.x * y2, xz = a.x * z2, yz = a.y * z2;
        const float wx = a.w * x2, wy = a.w * y2, wz = a.w * z2;
        const double rows[3][3] = {{1 - (double(yy) + zz), double(xy) - wz, double(xz) + wy},
                                   {double(xy) + wz, 1 - (double(xx) + zz), double(yz) - wx},
                                   {double(xz) - wy, double(yz) + wx, 1 - (double(xx) + yy)}};
        for (int k = 0; k < 3; ++k)
        {
            const double rule = rows[k][0] * v.x + rows[k][1] * v.y + rows[k][2] * v.z;
            const double terms =
                std::fabs(rows[k][0] * v.x) + std::fabs(rows[k][1] * v.y) + std::fabs(rows[k][2] * v.z);
            rotate.Check({r[k], F(rule), nativeRotated[k], terms}, i);
        }
    }
}

TEST(MonoMathPrecision, MatrixOperations)
{
    Inputs in;
    PrecisionCheck product("Matrix4x4 * Matrix4x4"), point("Matrix4x4.MultiplyPoint3x4"),
        vector("Matrix4x4.MultiplyVector");
    for (int i = 0; i < kSamples / 4; ++i)
    {
        Matrix4x4f a = in.NextMatrix();
        const Matrix4x4f b = in.NextMatrix();
        const Vector3f v = in.NextVector();

        const Matrix4x4f p = Call<Matrix4x4f>("QueltEngine.Matrix4x4:op_Multiply(Matrix4x4,Matrix4x4)", a, b);
        const Matrix4x4f nativeProduct = a * b;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
            {
                double sum = 0, terms = 0;
                for (int k = 0; k < 4; ++k)
                {
                    sum += double(a.Get(r, k)) * b.Get(k, c);
                    terms += std::fabs(double(a.Get(r, k)) * b.Get(k, c));
                }
                product.Check({p.Get(r, c), F(sum), nativeProduct.Get(r, c), terms}, i);
            }

        const Vector3f mp = CallOn<Vector3f>("QueltEngine.Matrix4x4:MultiplyPoint3x4(Vector3)", a, v);
        const Vector3f mv = CallOn<Vector3f>("QueltEngine.Matrix4x4:MultiplyVector(Vector3)", a, v);
        for (int r = 0; r < 3; ++r)
        {
            double sum = 0, terms = 0;
            for (int k = 0; k < 3; ++k)
            {
                sum += double(a.Get(r, k)) * v[k];
                terms += std::fabs(double(a.Get(r, k)) * v[k]);
            }
            vector.Check({mv[r], F(sum), a.MultiplyVector3(v)[r], terms}, i);
            point.Check({mp[r], F(sum + a.Get(r, 3)), a.MultiplyPoint3(v)[r], terms + std::fabs(a.Get(r, 3))},
                        i);
        }
    }
}

TEST(MonoMathPrecision, PlaneRayAndColorOperations)
{
    Inputs in;
    PrecisionCheck planeDistance("Plane.GetDistanceToPoint"), rayPoint("Ray.GetPoint", false),
        colorLerp("Color.Lerp"), grayscale("Color.grayscale");
    for (int i = 0; i < kSamples; ++i)
    {
        // The managed values are handed over as their engine records, which have the same layout.
        Plane plane(in.NextVector(), in.Next());
        const Vector3f p = in.NextVector();
        planeDistance.Check({CallOn<float>("QueltEngine.Plane:GetDistanceToPoint(Vector3)", plane, p),
                             F(double(RuleDot(plane.normal, p)) + plane.distance),
                             plane.GetDistanceToPoint(p),
                             AbsDot(plane.normal, p) + std::fabs(plane.distance)},
                            i);

        Ray ray(in.NextVector(), in.NextVector());
        const float t = in.Next();
        const Vector3f onRay = CallOn<Vector3f>("QueltEngine.Ray:GetPoint(single)", ray, t);
        for (int k = 0; k < 3; ++k)
        {
            const float scaled = F(double(ray.GetDirection()[k]) * t);
            rayPoint.Check({onRay[k], F(double(ray.GetOrigin()[k]) + scaled), ray.GetPoint(t)[k],
                            std::fabs(ray.GetOrigin()[k]) + std::fabs(scaled)},
                           i);
        }

        const ColorRGBAf a(in.Next(), in.Next(), in.Next(), in.Next()),
            b(in.Next(), in.Next(), in.Next(), in.Next());
        const float s = std::fabs(in.Next()) * 0.5f;
        const ColorRGBAf l = Call<ColorRGBAf>("QueltEngine.Color:Lerp(Color,Color,single)", a, b, s);
        const ColorRGBAf nativeLerp = Lerp(a, b, s);
        const float channels[4][3] = {{l.r, a.r, b.r}, {l.g, a.g, b.g}, {l.b, a.b, b.b}, {l.a, a.a, b.a}};
        const float native[4] = {nativeLerp.r, nativeLerp.g, nativeLerp.b, nativeLerp.a};
        for (int k = 0; k < 4; ++k)
        {
            const float from = channels[k][1], to = channels[k][2];
            colorLerp.Check({channels[k][0], F(from + (double(to) - from) * s), native[k],
                             std::fabs(from) + std::fabs(double(to) - from) * s},
                            i);
        }

        ColorRGBAf c = a;
        grayscale.Check({CallOn<float>("QueltEngine.Color:get_grayscale()", c),
                         F(double(0.299f) * c.r + double(0.587f) * c.g + double(0.114f) * c.b), kNoNative, 0},
                        i);
    }
}

// A byte channel over 255 is correctly rounded both ways, so the managed and native conversions agree
// exactly.
TEST(MonoMathPrecision, ByteColoursConvertLikeTheEngine)
{
    for (int value = 0; value < 256; ++value)
    {
        const uint8_t byte = static_cast<uint8_t>(value);
        const ColorRGBA32 bytes(byte, byte, byte, byte);
        const ColorRGBAf c = Call<ColorRGBAf>("QueltEngine.Color32:op_Implicit(Color32)", bytes);
        EXPECT_EQ(c.r, ByteToNormalized(byte)) << value;
        EXPECT_EQ(c.a, ByteToNormalized(byte)) << value;
    }
}
