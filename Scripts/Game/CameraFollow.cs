using QueltEngine;

// Adjusts the camera's height and distance for the object that carries it.
public class CameraFollowAttributes : MonoBehaviour
{
    public float heightOffset = 0.0f;
    public float distanceScale = 1.0f;
}

// The level camera: follows the craft from the side, easing towards a goal that keeps the view inside
// the level's bounds, and stops while the craft is dead.
public class CameraFollow : MonoBehaviour
{
    public Transform target;
    public LevelAttributes2D levelAttributes;
    public Transform[] targets;
    public PlovexPlayer craft;
    public float distance = 90.0f;
    public float speed = 4.0f;
    public Rect bounds;
    public int savedInterpolation = 0;
    public bool frozen = false;

    void Awake()
    {
        // GetInstance names a missing level object; until the level is left the camera follows
        // unbounded. Without its own view or the craft there is nothing to follow or to show.
        levelAttributes = LevelAttributes2D.GetInstance();
        bounds = levelAttributes != null ? levelAttributes.bounds : new Rect(-1e6f, -1e6f, 2e6f, 2e6f);
        if (camera == null)
        {
            MissingParts.LevelCannotBePlayed(name + "'s Camera");
            enabled = false;
            return;
        }
        if (craft == null)
        {
            craft = (PlovexPlayer)Object.FindObjectOfType(typeof(PlovexPlayer));
            if (craft == null)
            {
                MissingParts.LevelCannotBePlayed("craft");
                return;
            }
            if (targets == null || targets.Length == 0)
                targets = new Transform[1];
            targets[0] = craft.transform;
        }
        SetTarget(craft.transform);
        camera.fieldOfView = 54.0f;
    }

    public void SetTarget(Transform t)
    {
        SetTarget(t, false);
    }

    public void SetTarget(Transform t, bool snap)
    {
        if (target != null && target.rigidbody != null)
            target.rigidbody.interpolation = (RigidbodyInterpolation)savedInterpolation;
        target = t;
        if (t != null && t.rigidbody != null)
        {
            savedInterpolation = (int)t.rigidbody.interpolation;
            t.rigidbody.interpolation = RigidbodyInterpolation.Interpolate;
        }
        if (snap)
            transform.position = GetGoalPosition();
    }

    public Transform GetTarget()
    {
        return target;
    }

    // The target seen from its distance, moved so that the view's corners stay inside the bounds (the
    // lower left wins when the view is larger than the bounds).
    public Vector3 GetGoalPosition()
    {
        if (target == null || camera == null)
            return transform.position;
        float h = 0.0f, k = 6.0f;
        CameraFollowAttributes attributes = (CameraFollowAttributes)target.GetComponent(typeof(CameraFollowAttributes));
        if (attributes != null)
        {
            h = attributes.heightOffset;
            k = attributes.distanceScale;
        }
        Vector3 goal = target.position + new Vector3(0, h, -distance * k);
        Vector3 saved = transform.position;
        transform.position = goal;
        float z = camera.WorldToViewportPoint(target.position).z;
        Vector3 p = camera.ViewportToWorldPoint(new Vector3(1, 1, z));
        goal += new Vector3(Mathf.Min(bounds.x + bounds.width - p.x, 0), Mathf.Min(bounds.y + bounds.height - p.y, 0), 0);
        transform.position = goal;
        Vector3 q = camera.ViewportToWorldPoint(new Vector3(0, 0, z));
        goal += new Vector3(Mathf.Max(bounds.x - q.x, 0), Mathf.Max(bounds.y - q.y, 0), 0);
        transform.position = saved;
        return goal;
    }

    void LateUpdate()
    {
        if (frozen || Settings.playerDead)
            return;
        transform.position = Vector3.Lerp(transform.position, GetGoalPosition(), Time.deltaTime * speed);
    }
}
