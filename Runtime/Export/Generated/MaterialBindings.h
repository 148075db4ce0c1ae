// The state the last successful Material.SetPass left: the shader whose pass it set up and that
// pass's channel assignment. Renderer.Render and the immediate mesh draws of scripts draw with it;
// nothing clears it.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"

class Shader;

struct ScriptPassState
{
    PPtr<Shader> shader;
    const Vorlex::ChannelAssigns* channels = nullptr;
};
const ScriptPassState& GetScriptPassState();
