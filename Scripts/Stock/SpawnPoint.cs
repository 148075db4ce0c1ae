using QueltEngine;

// An editor marker for where a side-view level's character appears. The game has a class of the same
// name in its own assembly; each component runs the class its script asset names.
public class SpawnPoint : MonoBehaviour
{
    public virtual void OnDrawGizmos()
    {
        Gizmos.DrawIcon(transform.position, StockNames.SpawnPointIcon);
    }

    public virtual void Main()
    {
    }
}
