// Runtime/Animation/CurveUtility.h
// Editing curves in place: automatic (smooth) slopes, adding and moving keys, cutting a frame range
// out of a curve and closing it into a loop, a key in the middle of a segment, building vector and
// quaternion curves from per-component float curves, and keeping quaternion keys in one hemisphere.
// Every function that changes keys invalidates the curve's caches. Functions that need two keys do
// nothing on shorter curves. Main thread only.
#pragma once
#include "Runtime/Animation/AnimationCurve.h"

// y / x per component when |x| > 0.00001, else zero.
template <class T> T SafeDeltaDivide(const T& y, float x);
// Derivative of the Hermite cubic by its parameter s.
template <class T> T HermiteInterpolateDerived(float s, const T& p0, const T& m0, const T& m1, const T& p1);

// Sets both slopes of key `index` from its neighbours (bias 0 averages the two chords). The end
// keys take their one chord.
template <class T> void RecalculateSplineSlopeT(AnimationCurveTpl<T>& curve, int index, float bias);
void RecalculateSplineSlope(AnimationCurve& curve, int index, float bias);
// The same, treating the key array as a loop (key 0 and key n − 1 stand for one another).
template <class T> void RecalculateSplineSlopeLoop(AnimationCurveTpl<T>& curve, int index, float bias);

// Adds (time, value) and smooths it and its neighbours; the new index, or −1 when the time is taken.
int AddKeySmoothTangents(AnimationCurve& curve, float time, float value);
// Moves key `index` to key.time (its old time when that lands within 0.00001 of a neighbour); the
// key's new index.
int MoveCurveKey(AnimationCurve& curve, int index, AnimationCurve::Keyframe key);

// Appends a copy of the first key at `frame` and smooths the two ends as a loop.
template <class T> void AddLoopingFrame(AnimationCurveTpl<T>& curve, int frame, float sampleRate);
// Cuts frames firstFrame … lastFrame out of the curve, moved to start at time 0; false (and an empty
// curve) when fewer than two keys or a single frame remain.
template <class T>
bool ClipAnimationCurve(AnimationCurveTpl<T>& curve, int firstFrame, int lastFrame, float sampleRate);

// A key on the segment lhs → rhs at time t (outside it: a copy of the nearer end with zero slopes).
template <class T>
KeyframeTpl<T> CalculateInbetweenKey(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float t);
// The same on a curve; t lies strictly inside its key range.
template <class T> KeyframeTpl<T> CalculateInbetweenKey(const AnimationCurveTpl<T>& curve, float t);

// Makes component `component` (0 x, 1 y, 2 z, 3 w) of `curve` follow the float curve `source`.
template <class T>
void CombineCurve(const AnimationCurve& source, int component, AnimationCurveTpl<T>& curve);

// Flips keys into the hemisphere of their predecessor (the first is compared with the last), then
// recomputes every slope.
void EnsureQuaternionContinuityAndRecalculateSlope(AnimationCurveQuat& curve);
// Aligns the last key with the one before it and smooths it as a loop end.
void EnsureQuaternionContinuityLoopFrame(AnimationCurveQuat& curve);
