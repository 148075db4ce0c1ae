namespace QueltEngine
{
// One hit of a ray or sweep.
public partial struct RaycastHit
{
    private Vector3 m_Point;
    private Vector3 m_Normal;
    private uint m_FaceID;
    private float m_Distance;
    private Vector2 m_UV;
    private Collider m_Collider;

    public Vector3 point { get { return m_Point; } set { m_Point = value; } }
    public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
    public float distance { get { return m_Distance; } set { m_Distance = value; } }
    public int triangleIndex { get { return (int)m_FaceID; } }
    public Vector3 barycentricCoordinate
    {
        get { return new Vector3(1.0f - (m_UV.y + m_UV.x), m_UV.x, m_UV.y); }
        set { m_UV = new Vector2(value.y, value.z); }
    }
    public Collider collider { get { return m_Collider; } }
    public Rigidbody rigidbody { get { return collider != null ? collider.attachedRigidbody : null; } }
    public Transform transform
    {
        get
        {
            Rigidbody body = rigidbody;
            if (body != null)
                return body.transform;
            if (collider != null)
                return collider.transform;
            return null;
        }
    }
    // Only mesh colliders have texture coordinates; others give (0, 0).
    public Vector2 textureCoord { get { Vector2 value; INTERNAL_CALL_CalculateRaycastTexCoord(collider, ref m_UV, ref m_Point, m_FaceID, 0, out value); return value; } }
    public Vector2 textureCoord2 { get { Vector2 value; INTERNAL_CALL_CalculateRaycastTexCoord(collider, ref m_UV, ref m_Point, m_FaceID, 1, out value); return value; } }
    public Vector2 textureCoord1 { get { return textureCoord2; } }
    // The second set through the collider's renderer's lightmap tiling and offset.
    public Vector2 lightmapCoord
    {
        get
        {
            Vector2 coordinate = textureCoord2;
            Renderer shown = collider != null ? collider.renderer : null;
            if (shown != null)
            {
                Vector4 tiling = shown.lightmapTilingOffset;
                coordinate.x = coordinate.x * tiling.x + tiling.z;
                coordinate.y = coordinate.y * tiling.y + tiling.w;
            }
            return coordinate;
        }
    }
}
}
