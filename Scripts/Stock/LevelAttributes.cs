using QueltEngine;

// A side-view level's playable rectangle in the x-y plane, walled in by invisible colliders when the
// level starts; the scene's one instance is reachable through GetInstance.
public class LevelAttributes : MonoBehaviour
{
    public Rect bounds;
    public float bottomMargin = 5.0f;
    public float wallThickness = 10.0f;
    public Color gizmoColor = new Color(0.2f, 0.74f, 0.27f, 0.5f);

    public static LevelAttributes instance;

    public static LevelAttributes GetInstance()
    {
        if (!instance)
        {
            instance = (LevelAttributes)Object.FindObjectOfType(typeof(LevelAttributes));
            if (!instance)
                Debug.LogError(StockNames.NoLevelAttributes);
        }
        return instance;
    }

    // A level that goes leaves no stale instance behind.
    public virtual void OnDestroy()
    {
        if (instance == this)
            instance = null;
    }

    public virtual void OnDrawGizmos()
    {
        Gizmos.color = gizmoColor;
        Vector3 lowerLeft = new Vector3(bounds.xMin, bounds.yMin, 0);
        Vector3 lowerRight = new Vector3(bounds.xMax, bounds.yMin, 0);
        Vector3 upperLeft = new Vector3(bounds.xMin, bounds.yMax, 0);
        Vector3 upperRight = new Vector3(bounds.xMax, bounds.yMax, 0);
        Gizmos.DrawLine(lowerLeft, lowerRight);
        Gizmos.DrawLine(lowerRight, upperRight);
        Gizmos.DrawLine(upperRight, upperLeft);
        Gizmos.DrawLine(upperLeft, lowerLeft);
    }

    // The side walls reach from the bottom wall's lower face to the top wall's upper face; between
    // the rectangle and the bottom wall lies a gap of bottomMargin where falling objects leave.
    public virtual void Start()
    {
        float t = wallThickness, f = bottomMargin;
        float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
        GameObject walls = new GameObject(StockNames.LevelWallsObject);
        walls.transform.parent = transform;
        AddWall(walls, StockNames.LeftWallObject, new Vector3(t, h + 2 * t + f, t), new Vector3(x - t / 2, y + h / 2 - f / 2, 0));
        AddWall(walls, StockNames.RightWallObject, new Vector3(t, h + 2 * t + f, t),
                new Vector3(x + w + t / 2, y + h / 2 - f / 2, 0));
        AddWall(walls, StockNames.TopWallObject, new Vector3(w + 2 * t, t, t), new Vector3(x + w / 2, y + h + t / 2, 0));
        AddWall(walls, StockNames.BottomWallObject, new Vector3(w + 2 * t, t, t), new Vector3(x + w / 2, y - t / 2 - f, 0));
    }

    static void AddWall(GameObject parent, string name, Vector3 size, Vector3 center)
    {
        GameObject wall = new GameObject(name);
        wall.transform.parent = parent.transform;
        BoxCollider box = (BoxCollider)wall.AddComponent("BoxCollider");
        box.size = size;
        box.center = center;
    }

    public virtual void Main()
    {
    }
}
