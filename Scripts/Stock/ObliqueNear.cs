using QueltEngine;

// Replaces its camera's near clipping plane by the horizontal plane through another object (facing
// down), for reflections and portals.
public class ObliqueNear : MonoBehaviour
{
    public Transform plane;

    public virtual void OnPreCull()
    {
        Camera view = camera;
        Matrix4x4 projection = view.projectionMatrix;
        Matrix4x4 worldToCamera = view.worldToCameraMatrix;
        Vector3 point = worldToCamera.MultiplyPoint(plane.position);
        Vector3 normal = worldToCamera.MultiplyVector(Vector3.down).normalized;
        Vector4 clipPlane = new Vector4(normal.x, normal.y, normal.z, -Vector3.Dot(normal, point));
        view.projectionMatrix = CalculateObliqueMatrix(projection, clipPlane);
    }

    // Oblique near-plane clipping: the projection's third row is replaced so that its near plane is
    // `clipPlane` (camera space) while the far plane stays as close to the old one as it can.
    public virtual Matrix4x4 CalculateObliqueMatrix(Matrix4x4 projection, Vector4 clipPlane)
    {
        Vector4 corner = projection.inverse * new Vector4(Mathf.Sign(clipPlane.x), Mathf.Sign(clipPlane.y), 1.0f, 1.0f);
        Vector4 scaled = clipPlane * (2.0f / Vector4.Dot(clipPlane, corner));
        projection[2] = scaled.x - projection[3];
        projection[6] = scaled.y - projection[7];
        projection[10] = scaled.z - projection[11];
        projection[14] = scaled.w - projection[15];
        return projection;
    }

    public virtual void Main()
    {
    }
}
