using QueltEngine;

// Sends the death message to whatever enters its trigger; objects without a handler ignore it.
public class DeathTrigger : MonoBehaviour
{
    public virtual void OnTriggerEnter(Collider other)
    {
        other.gameObject.SendMessage(StockNames.DeathMessage, SendMessageOptions.ReceiverNotRequired);
    }

    public virtual void OnDrawGizmos()
    {
        Gizmos.DrawIcon(transform.position, StockNames.DeathTriggerIcon);
    }

    public virtual void Main()
    {
    }
}
