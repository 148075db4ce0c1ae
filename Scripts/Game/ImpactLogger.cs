using QueltEngine;
using Object = QueltEngine.Object;

// A test aid: logs the craft's hard impacts on its object (a downward speed beyond the threshold).
public class ImpactLogger : MonoBehaviour
{
    public PlovexPlayer craft;
    public float threshold = -10.0f;

    void Awake()
    {
        if (craft == null)
            craft = (PlovexPlayer)Object.FindObjectOfType(typeof(PlovexPlayer));
    }

    void OnCollisionEnter(Collision collision)
    {
        if (craft == null || collision.gameObject != craft.gameObject)
            return;
        float vy = craft.rigidbody.velocity.y;
        if (vy < threshold)
            Debug.Log("Hard impact on " + gameObject.name + ": " + vy);
    }
}
