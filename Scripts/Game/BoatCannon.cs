using QueltEngine;
using Object = QueltEngine.Object;
using Random = QueltEngine.Random;

// An enemy cannon: its barrel turns towards the craft and, while the craft is in range, it shoots
// projectiles at the point one second ahead of it, at a speed equal to the present distance.
public class BoatCannon : MonoBehaviour
{
    public GameObject projectilePrefab;
    public Transform target;
    public Transform muzzle;
    public Transform barrel;
    public GameObject anchor;
    public Vector3 modifier = new Vector3(2, 2, 0);
    public float interval = 4.0f;
    public bool randomize = true;
    public float firstDelay = 5.0f;
    public float range = 20.0f;
    public float minInterval = 2.0f;
    public bool requireAnchor = false;

    // The names of the turning part and of the barrel's mouth among the children.
    public const string kBarrelName = "Barrel";
    public const string kMuzzleName = "Muzzle";
    const float kMoveInterval = 0.07f;
    const float kLostTargetTurn = -23.0f;

    void Awake()
    {
        if (target == null)
        {
            PlovexPlayer craft = (PlovexPlayer)Object.FindObjectOfType(typeof(PlovexPlayer));
            if (craft == null)
            {
                MissingParts.LevelCannotBePlayed("craft");
                return;
            }
            target = craft.transform;
        }
        if (barrel == null)
            barrel = transform.Find(kBarrelName);
        if (muzzle == null && barrel != null)
            muzzle = barrel.Find(kMuzzleName);
        // Without the part that turns or the mouth it shoots from, the cannon stands still.
        if (barrel == null || muzzle == null)
        {
            MissingParts.Report(name + "'s " + (barrel == null ? kBarrelName : kMuzzleName), name);
            return;
        }
        if (randomize)
            RandomizeTimes(Random.value, Random.value);
        InvokeRepeating("Shoot", firstDelay, interval);
        InvokeRepeating("Move", 0.0f, kMoveInterval);
    }

    // The randomized interval (never below minInterval) and first delay, from two random values.
    public void RandomizeTimes(float forInterval, float forDelay)
    {
        interval = forInterval * interval;
        if (interval < minInterval)
            interval = minInterval;
        firstDelay = firstDelay * forDelay;
    }

    public bool IsInRange(Transform t)
    {
        if (t == null)
            return false;
        return Vector3.Distance(muzzle.position, target.position) < range;
    }

    bool Anchored()
    {
        return !requireAnchor || anchor != null;
    }

    public void Shoot()
    {
        if (!IsInRange(target) || !Anchored())
            return;
        // It shoots only a projectile it can give its speed to.
        if (projectilePrefab == null || projectilePrefab.rigidbody == null)
        {
            MissingParts.Report(name + "'s projectile prefab" + (projectilePrefab != null ? "'s Rigidbody" : ""), name);
            return;
        }
        Debug.Log("Cannon fires from " + Vector3.Distance(muzzle.position, target.position) + " at " + muzzle.position);
        GameObject projectile = (GameObject)Object.Instantiate(projectilePrefab, muzzle.position, muzzle.rotation);
        Vector3 d = transform.position - target.position;
        Rigidbody body = target.rigidbody;
        if (body != null)
            d -= body.velocity;
        projectile.rigidbody.velocity = -(d.normalized * Vector3.Distance(transform.position, target.position));
    }

    public void Move()
    {
        if (target == null)
        {
            barrel.Rotate(Vector3.up, kLostTargetTurn);
            CancelInvoke("Move");
            return;
        }
        if (!Anchored())
            return;
        barrel.LookAt(target.position);
        barrel.Rotate(Vector3.up, 90.0f);
    }

    public Vector3 GetRandomModifier()
    {
        return Random.value >= 0.5f ? modifier : -modifier;
    }
}
