using QueltEngine;
using Object = QueltEngine.Object;

// A bomb the craft drops on a bomb level. It bursts on entering any trigger whose tag it does not fly
// through: bomb targets and the thin trigger layers laid over the ground where a miss should burst.
// Stars, the pad's velocity checker and other pass-through triggers carry tags it ignores; the
// self-destruct tag removes it without a burst.
public class BasicBomb : MonoBehaviour
{
    public GameObject explosionPrefab;

    void OnTriggerEnter(Collider other)
    {
        string tag = other.gameObject.tag;
        Debug.Log("Bomb entered " + tag);
        if (tag == Tags.SelfDestruct)
        {
            OnDeath();
            return;
        }
        if (tag == Tags.Craft || tag == Tags.Bomb || tag == Tags.Collectable || tag == Tags.Zone)
            return;
        // It bursts also without its explosion, which would otherwise keep it falling through the level.
        if (explosionPrefab != null)
            Object.Instantiate(explosionPrefab, transform.position, Quaternion.identity);
        else
            MissingParts.Report("bomb's explosion prefab", name);
        Destroy(gameObject);
    }

    public void OnDeath()
    {
        Destroy(gameObject);
    }
}
