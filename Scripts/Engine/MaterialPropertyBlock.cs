using System;

namespace QueltEngine
{
// Property values applied to one draw (Graphics.DrawMesh) on top of its material. A block holds at
// most 192 bytes of entries (a float takes 12, a vector or colour 24, a matrix 72); what does not fit
// is dropped. The draw copies the block: later changes do not reach it.
public sealed partial class MaterialPropertyBlock
{
    internal IntPtr m_Ptr;

    public MaterialPropertyBlock() { InitBlock(); }
    ~MaterialPropertyBlock() { DestroyBlock(); }

    public void AddFloat(string name, float value) { AddFloat(Shader.PropertyToID(name), value); }
    public void AddVector(string name, Vector4 value) { AddVector(Shader.PropertyToID(name), value); }
    public void AddVector(int nameID, Vector4 value) { INTERNAL_CALL_AddVector(this, nameID, ref value); }
    public void AddColor(string name, Color value) { AddColor(Shader.PropertyToID(name), value); }
    public void AddColor(int nameID, Color value) { INTERNAL_CALL_AddColor(this, nameID, ref value); }
    public void AddMatrix(string name, Matrix4x4 value) { AddMatrix(Shader.PropertyToID(name), value); }
    public void AddMatrix(int nameID, Matrix4x4 value) { INTERNAL_CALL_AddMatrix(this, nameID, ref value); }
}
}
