/*
 * Draws the visible list in two stages: first it collects one record for each accepted material of
 * each object, then it sorts the records and draws them. The sub-shader chosen while collecting is
 * both the first sort key and the one whose passes are drawn. Scripts can run during the drawing
 * stage, so a slot's node is checked again there before its renderer is used.
 */
#include "Runtime/Camera/ShaderReplacement.h"
#include "External/vorlex/ShaderTags.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Shaders/IntShader.h"
#include <algorithm>

void AddReplacementObject(std::vector<RODataReplacement>& list, Quelt::Material* material,
                          Shader* replacement, bool noTag, int tagID, SceneSlot* slot, float distance,
                          int materialIndex)
{
    if (material == nullptr)
        material = Quelt::Material::GetDefault();
    // Without a tag, sub-shader 0 is used and neither shader is searched, so the tagID of -1
    // passed in that case is never looked up.
    int subShader = 0;
    if (!noTag)
    {
        Shader* own = material->GetShader();
        Vorlex::IntShader* parsed = own != nullptr ? own->GetParsedShader() : nullptr;
        // -1 stands for no value, whether the object's shader is absent, unparsed or lacks the
        // tag. Returning on it keeps -1 from being searched for as if it were a real tag value.
        const int value = parsed != nullptr ? parsed->GetTag(tagID, true) : -1;
        if (value == -1)
            return;
        subShader = replacement->GetSubShaderWithTagValue(tagID, value);
        if (subShader == -1)
            return;
    }
    list.push_back(RODataReplacement{distance, subShader, material, slot, replacement, materialIndex});
}

bool ReplacementObjectLess(const RODataReplacement& a, const RODataReplacement& b)
{
    if (a.subShaderIndex != b.subShaderIndex)
        return a.subShaderIndex < b.subShaderIndex;
    // The arguments are swapped to put larger distances first. For a at -5 and b at -20, the
    // comparison of -20 with -5 is negative, so a, the nearer one, is drawn first.
    return CompareFloatTotal(b.distance, a.distance) < 0;
}

void RenderSceneShaderReplacement(std::vector<SceneSlot*>& visible, Shader* replacement,
                                  const std::string& tag)
{
    RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    Vorlex::IntShader* parsed = replacement != nullptr ? replacement->GetParsedShader() : nullptr;
    // The parsed check also covers a null replacement, so the code below can use both without
    // testing again.
    if (camera == nullptr || parsed == nullptr || device == nullptr)
        return;
    const bool noTag = tag.empty();
    const int tagID = noTag ? -1 : GetShaderTagID(tag);
    const Matrix4x4f& view = camera->GetWorldToCameraMatrix();

    std::vector<RODataReplacement> list;
    list.reserve(visible.size() / 4);
    for (SceneSlot* slot : visible)
    {
        if (slot == nullptr || slot->m_Node == nullptr)
            continue;
        BaseRenderer& renderer = *slot->m_Node->m_Renderer;
        const Vector3f p = slot->m_Node->m_AABB.GetCenter();
        // Only the view matrix's third row is needed, as just the view-space z is used. All
        // materials of one renderer share this distance.
        const float distance =
            view.Get(2, 0) * p.x + view.Get(2, 1) * p.y + view.Get(2, 2) * p.z + view.Get(2, 3);
        for (int i = 0; i < renderer.GetMaterialCount(); ++i)
            AddReplacementObject(list, renderer.GetMaterial(i), replacement, noTag, tagID, slot, distance, i);
    }
    // Being stable, the sort leaves records with equal keys in collection order: by visible list,
    // then by material index.
    std::stable_sort(list.begin(), list.end(), &ReplacementObjectLess);
    device->SetViewMatrix(view.GetPtr());
    int scaleIndex = -1;
    IsVectorBuiltinParam("quelt_Scale", &scaleIndex);
    for (const RODataReplacement& record : list)
    {
        // A script called by an earlier draw may have taken the renderer out of the scene.
        if (record.slot->m_Node == nullptr)
            continue;
        BaseRenderer& renderer = *record.slot->m_Node->m_Renderer;
        // Written again for every record, so that a scale left by one object's draw does not carry
        // over to the next.
        if (scaleIndex >= 0)
            device->GetBuiltinParamValues().SetVectorParam(scaleIndex, Vector4f(0, 0, 0, 1));
        renderer.BeforeRender(record.materialIndex);
        const int passes = parsed->GetSubShader(record.subShaderIndex).GetTotalPassCount();
        for (int pass = 0; pass < passes; ++pass)
        {
            const Vorlex::ChannelAssigns* channels =
                record.material->SetPassWithShader(pass, replacement, record.subShaderIndex);
            // Only this pass is skipped; the object's remaining passes are still tried.
            if (channels == nullptr)
                continue;
            GLSetupMatrix(record.slot->m_WorldMatrix, record.slot->m_TransformType);
            renderer.Render(renderer.GetSubsetIndex(record.materialIndex), *channels);
        }
    }
}
