// Runtime/Camera/ShaderReplacement.h
// Drawing a camera's visible objects with a replacement shader: each object keeps its material but is
// drawn with a sub-shader of the replacement, every pass of it, nearest first within a sub-shader. With
// a tag, an object is drawn only when its own shader's first sub-shader carries the tag and some
// replacement sub-shader has the same value (the first such is used); without one, the replacement's
// first sub-shader draws everything. No lights, lightmaps, queues, renderables or batching take part.
// Main thread only.
#pragma once
#include <string>
#include <vector>

class Shader;
struct SceneSlot;
namespace Quelt
{
class Material;
}

struct RODataReplacement
{
    float distance; // view-space z of the bounds' centre: larger is nearer
    int subShaderIndex;
    Quelt::Material* material;
    SceneSlot* slot;
    Shader* replacement;
    int materialIndex;
};

// Appends the record unless the tag rules reject the object (an empty material is the default one).
void AddReplacementObject(std::vector<RODataReplacement>& list, Quelt::Material* material,
                          Shader* replacement, bool noTag, int tagID, SceneSlot* slot, float distance,
                          int materialIndex);
// By sub-shader, then nearer first; the order stays total for not-a-number distances.
bool ReplacementObjectLess(const RODataReplacement& a, const RODataReplacement& b);
// The render manager's current camera draws the visible list with the replacement.
void RenderSceneShaderReplacement(std::vector<SceneSlot*>& visible, Shader* replacement,
                                  const std::string& tag);
