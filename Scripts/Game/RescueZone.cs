using QueltEngine;

// A rescue zone: the first victim that enters it is taken, the zone turns green, and a second later
// victim and zone are gone and the level counts one rescue. A victim that leaves before then is let go.
public class RescueZone : MonoBehaviour
{
    public LevelAttributes2D levelAttributes;
    public MeshRenderer[] meshRenderers;
    public Collider victimCollider;
    public Object rescueEffect;
    public Victim victim;
    public bool busy = false;
    public Color savedColor;

    const float kRescueDelay = 1.0f;

    void Awake()
    {
        if (levelAttributes == null)
            levelAttributes = (LevelAttributes2D)Object.FindObjectOfType(typeof(LevelAttributes2D));
        if (levelAttributes == null)
            MissingParts.LevelCannotBePlayed("LevelAttributes2D");
        if (rescueEffect == null)
            MissingParts.ReportComponent(this, "rescue effect");
    }

    // A zone that lost its trigger takes no victim. Each zone takes one: when those left with theirs are
    // fewer than the victims, the rescue cannot be won and the level is left.
    void Start()
    {
        if (collider != null)
            return;
        int taking = 0;
        foreach (RescueZone zone in Object.FindObjectsOfType(typeof(RescueZone)))
            if (zone.collider != null)
                taking++;
        if (levelAttributes != null && levelAttributes.goalType == GoalTypes.RescueVictims &&
            taking < levelAttributes.requiredCount)
            MissingParts.LevelCannotBePlayed(name + "'s Collider");
        else
            MissingParts.ReportComponent(this, "Collider");
    }

    void OnTriggerEnter(Collider other)
    {
        Debug.Log("Rescue zone entered by " + other.name);
        if (busy)
            return;
        if (!other.CompareTag(Tags.Victim))
            return;
        victimCollider = other;
        victim = (Victim)other.gameObject.GetComponent(typeof(Victim));
        // A victim whose script was lost is not one the level counts (nor can it be taken).
        if (victim == null)
        {
            MissingParts.Report(other.name + "'s Victim", name);
            return;
        }
        if (victim.taken)
            return;
        busy = true;
        victim.taken = true;
        Debug.Log("Victim taken " + victim.taken);
        FetchRenderers();
        if (meshRenderers.Length > 0)
        {
            Material material = meshRenderers[0].materials[0];
            savedColor = material.color;
            material.color = new Color(0, 1, 0, 1);
        }
        else
            MissingParts.ReportComponent(this, "MeshRenderer");
        Invoke("Rescue", kRescueDelay);
    }

    // Leaving before the rescue fires calls the rescue off: otherwise it would still count, and another
    // zone could take and count the same victim again.
    void OnTriggerExit(Collider other)
    {
        if (!busy || victim == null || other != victimCollider || !other.CompareTag(Tags.Victim))
            return;
        CancelInvoke("Rescue");
        victim.taken = false;
        FetchRenderers();
        if (meshRenderers.Length > 0)
            meshRenderers[0].materials[0].color = savedColor;
        victim = null;
        victimCollider = null;
        busy = false;
    }

    void FetchRenderers()
    {
        Component[] found = GetComponentsInChildren(typeof(MeshRenderer));
        meshRenderers = new MeshRenderer[found.Length];
        for (int i = 0; i < found.Length; i++)
            meshRenderers[i] = (MeshRenderer)found[i];
    }

    public void Rescue()
    {
        if (victim != null)
            Destroy(victim.gameObject);
        Destroy(gameObject);
        if (levelAttributes != null)
            levelAttributes.achievedCount++;
        if (rescueEffect != null)
            Object.Instantiate(rescueEffect, victimCollider.transform.position, Quaternion.identity);
        CancelInvoke("Rescue");
    }

    public void DestroyZone()
    {
        Destroy(gameObject);
    }
}
