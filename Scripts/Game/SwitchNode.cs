using QueltEngine;

// Scenery that disappears on the message OnDeath.
public class SwitchNode : MonoBehaviour
{
    public void OnDeath()
    {
        Destroy(gameObject);
    }
}
