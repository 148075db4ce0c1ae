using QueltEngine;

// Scenery that goes when it is told to die (the OnDeath message).
public class Destructible : MonoBehaviour
{
    public void OnDeath()
    {
        Destroy(gameObject);
    }
}
