using System.Collections;
using QueltEngine;
using Object = QueltEngine.Object;

// A target of a bomb level; the level counts them into its goal. A bomb entering its trigger destroys
// it; how close the bomb fell to the target's x earns a message, and centre hits achievements. The
// streak of centre hits is static: it runs on across levels until a hit off the centre.
public class BombTarget : MonoBehaviour
{
    public GameObject explosionPrefab;
    public BoxCollider trigger;

    public static float centreRadius;
    public static float middleRadius;
    public static LevelAttributes2D levelAttributes;
    public static int centreStreak = 0;

    // Messages of the level (the accuracy pictures) and the achievements of centre hits.
    public const int kOuterMessage = 0;
    public const int kMiddleMessage = 1;
    public const int kCentreMessage = 2;
    public const int kCentreAchievement = 7;
    public const int kStreakAchievement = 4;

    static BombTarget()
    {
        centreRadius = 0.2f;
        middleRadius = 0.6f;
    }

    void Awake()
    {
        if (levelAttributes == null)
            levelAttributes = (LevelAttributes2D)Object.FindObjectOfType(typeof(LevelAttributes2D));
        trigger = (BoxCollider)GetComponent(typeof(BoxCollider));
        if (trigger != null)
            trigger.center = new Vector3(0.0f, 1.17f, 0.0f);
        else
            MissingParts.ReportComponent(this, "BoxCollider");
        if (explosionPrefab == null)
            MissingParts.ReportComponent(this, "explosion prefab");
    }

    void OnTriggerEnter(Collider other)
    {
        if (!other.CompareTag(Tags.Bomb))
            return;
        float dx = transform.position.x - other.transform.position.x;
        GetAccuracy(dx);
        levelAttributes.achievedCount += 1;
        OnDeath();
    }

    // Goes also without its explosion: a target left standing would be counted again by the next bomb.
    public void OnDeath()
    {
        if (explosionPrefab != null)
            Object.Instantiate(explosionPrefab, transform.position, Quaternion.identity);
        Destroy(gameObject);
    }

    // Points of a hit dx off the target's x, with its message.
    public int GetAccuracy(float dx)
    {
        float a = Mathf.Abs(dx);
        if (a < centreRadius)
        {
            levelAttributes.ShowMessage(kCentreMessage);
            Settings.StoreAchievement(kCentreAchievement);
            centreStreak += 1;
            if (centreStreak > 2)
                Settings.StoreAchievement(kStreakAchievement);
            return 20;
        }
        centreStreak = 0;
        if (a < middleRadius)
        {
            levelAttributes.ShowMessage(kMiddleMessage);
            return 10;
        }
        levelAttributes.ShowMessage(kOuterMessage);
        return 5;
    }

    public static IComparer SortByX()
    {
        return new SortByXASC();
    }

    // Targets by ascending x.
    public class SortByXASC : IComparer
    {
        public int Compare(object a, object b)
        {
            float ax = ((BombTarget)a).transform.position.x;
            float bx = ((BombTarget)b).transform.position.x;
            if (ax > bx)
                return 1;
            if (ax < bx)
                return -1;
            return 0;
        }
    }
}
