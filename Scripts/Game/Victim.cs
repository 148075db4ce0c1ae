using System.Collections;
using QueltEngine;

// A person in the water on a rescue level; the level counts them into its goal. A periodic buoyancy
// step keeps it afloat; `taken` marks it while a rescue zone's rescue is pending.
public class Victim : MonoBehaviour
{
    // Every victim floats in the same sea, whatever its scene says.
    public const float SeaLevel = 8.7f;

    public float waterLevel = 0.0f;
    public float floatHeight = 0.0f;
    public Vector3 buoyancyOffset = Vector3.zero;
    public float bounceDamp = 0.0f;
    public float buoyancyInterval = 0.06f;
    public bool taken = false;

    bool toldNoLift = false;

    // Orders victims by their world x, lowest first.
    public class SortByXASC : IComparer
    {
        public int Compare(object a, object b)
        {
            float first = ((Victim)a).transform.position.x, second = ((Victim)b).transform.position.x;
            if (first > second)
                return 1;
            if (first < second)
                return -1;
            return 0;
        }
    }

    void Start()
    {
        InvokeRepeating("AppyBuoyancy", buoyancyInterval, buoyancyInterval);
        waterLevel = SeaLevel;
    }

    public void AppyBuoyancy()
    {
        // Without its body nothing keeps it afloat, and nothing needs to: the step ends for good.
        Rigidbody body = rigidbody;
        if (body == null)
        {
            MissingParts.ReportComponent(this, "Rigidbody");
            CancelInvoke("AppyBuoyancy");
            return;
        }
        if (!Buoyancy.Apply(transform, body, waterLevel, floatHeight, buoyancyOffset, bounceDamp) && !toldNoLift)
        {
            toldNoLift = true;
            Debug.Log("Victim " + name + " has floatHeight " + floatHeight + ": no lift");
        }
    }

    public static IComparer SortByX()
    {
        return new SortByXASC();
    }
}
