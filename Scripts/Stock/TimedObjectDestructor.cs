using QueltEngine;

// Destroys its object a set time after it wakes, optionally releasing its children first.
public class TimedObjectDestructor : MonoBehaviour
{
    public float lifetime = 1.0f;
    public bool releaseChildren = false;

    public virtual void Awake()
    {
        Invoke(StockNames.DestroyNowCall, lifetime);
    }

    public virtual void DestroyNow()
    {
        if (releaseChildren)
            transform.DetachChildren();
        Object.DestroyObject(gameObject);
    }

    public virtual void Main()
    {
    }
}
