using QueltEngine;

// Moves a camera along its view axis from its rest place by a zoom amount, pulled in when geometry
// stands between the origin and where the camera would be. Other scripts set `zoom`. The camera
// must have a parent: the rest place and the view axis are in the parent's frame.
public class ZoomCamera : MonoBehaviour
{
    public Transform origin;
    public float zoom = 0.0f;
    public float zoomMin = -5.0f;
    public float zoomMax = 5.0f;
    public float seekTime = 1.0f;
    public bool smoothIncrease = false;
    public Vector3 restLocalPosition;
    public float currentZoom;
    public float targetZoom;
    public float zoomVelocity;
    public Transform ownTransform;

    // Every layer but 2 (ignore ray casts) and 8.
    const int kSightLayers = ~0x104;

    public virtual void Start()
    {
        ownTransform = transform;
        restLocalPosition = ownTransform.localPosition;
        // Within the limits from the first frame: the applied zoom never leaves them.
        currentZoom = Mathf.Clamp(zoom, zoomMin, zoomMax);
    }

    public virtual void Update()
    {
        zoom = Mathf.Clamp(zoom, zoomMin, zoomMax);
        Transform parent = ownTransform.parent;
        Vector3 viewAxis = parent.InverseTransformDirection(ownTransform.forward);
        Vector3 candidate = restLocalPosition + viewAxis * zoom;

        RaycastHit hit;
        if (Physics.Linecast(origin.position, parent.TransformPoint(candidate), out hit, kSightLayers))
        {
            Vector3 inFront = hit.point + ownTransform.TransformDirection(Vector3.forward);
            targetZoom = Vector3.Distance(inFront, parent.TransformPoint(restLocalPosition));
        }
        else
        {
            targetZoom = zoom;
        }
        targetZoom = Mathf.Clamp(targetZoom, zoomMin, zoomMax);

        if (!smoothIncrease && targetZoom > currentZoom)
            currentZoom = targetZoom;
        else
            currentZoom = StockMath.SmoothDamp(currentZoom, targetZoom, ref zoomVelocity, seekTime);

        ownTransform.localPosition = restLocalPosition + parent.InverseTransformDirection(ownTransform.forward) * currentZoom;
    }

    public virtual void Main()
    {
    }
}
