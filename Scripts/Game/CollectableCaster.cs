using QueltEngine;

// A level-design tool: while the craft moves vertically, drops an inactive copy of a prefab at the
// craft's place every castInterval seconds (a trail to place collectables along).
public class CollectableCaster : MonoBehaviour
{
    // The editor icon of the caster, and of the label display (GUIHud).
    internal const string kIconName = "collectable-caster-icon.png";

    public Object collectablePrefab;
    public PlovexPlayer craft;
    public float castInterval = 0.5f;
    public float castTimer = 1.0f;

    void Awake()
    {
        if (craft == null)
            craft = (PlovexPlayer)Object.FindObjectOfType(typeof(PlovexPlayer));
    }

    void Update()
    {
        castTimer -= Time.deltaTime;
        if (castTimer >= 0)
            return;
        if (craft.rigidbody.velocity.y == 0)
            return;
        Object copy = Object.Instantiate(collectablePrefab, craft.transform.position, Quaternion.identity);
        ((GameObject)copy).active = false;
        castTimer = castInterval;
    }

    // An editor aid (the player never calls it): the caster's icon at its place.
    void OnDrawGizmos()
    {
        Gizmos.DrawIcon(transform.position, kIconName);
    }
}
