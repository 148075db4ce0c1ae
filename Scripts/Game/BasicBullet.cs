using QueltEngine;

// A bullet the craft fires on a rescue level: it pushes what it hits and, when told to, goes with its
// first collision.
public class BasicBullet : MonoBehaviour
{
    public bool destroyOnCollision = false;

    void OnCollisionEnter(Collision collision)
    {
        if (destroyOnCollision)
            OnDeath();
    }

    public void OnDeath()
    {
        Destroy(gameObject);
    }
}
