using QueltEngine;

// Scrolls the two wave layers of a simple water material: offsets from the material's wave speed and
// scale, always wrapped into [0, 1).
public class WaterSimple : MonoBehaviour
{
    public virtual void Update()
    {
        if (!renderer)
            return;
        Material material = renderer.sharedMaterial;
        if (!material)
            return;

        Vector4 speed = material.GetVector(StockNames.WaterWaveSpeed);
        float scale = material.GetFloat(StockNames.WaterWaveScale);
        float t = Time.time / 20.0f;
        Vector4 offset = speed * (t * scale);
        offset = new Vector4(Mathf.Repeat(offset.x, 1), Mathf.Repeat(offset.y, 1), Mathf.Repeat(offset.z, 1),
                             Mathf.Repeat(offset.w, 1));
        material.SetVector(StockNames.WaterWaveOffset, offset);

        Vector3 layerScale = new Vector3(1.0f / scale, 1.0f / scale, 1.0f);
        Matrix4x4 first = Matrix4x4.TRS(new Vector3(offset.x, offset.y, 0), Quaternion.identity, layerScale);
        Matrix4x4 second = Matrix4x4.TRS(new Vector3(offset.z, offset.w, 0), Quaternion.identity, layerScale * 0.45f);
        material.SetMatrix(StockNames.WaterFirstMatrix, first);
        material.SetMatrix(StockNames.WaterSecondMatrix, second);
    }

    public virtual void Main()
    {
    }
}
