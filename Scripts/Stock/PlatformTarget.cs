using QueltEngine;

// An editor marker: draws an icon where a platform heads.
public class PlatformTarget : MonoBehaviour
{
    public virtual void OnDrawGizmos()
    {
        Gizmos.DrawIcon(transform.position, StockNames.PlatformTargetIcon);
    }

    public virtual void Main()
    {
    }
}
