using QueltEngine;

// A script observed by its view (scene view 8, reliable delta) that destroys its own object the second
// time it reads a state, the first that is compared with the state read before, between two values:
// the view must touch neither itself nor its last state after that. The server writes a number and a
// count of its passes (which changes, so that each pass sends).
namespace QueltNetworkPlayerTest
{
public class StateVanishProbe : MonoBehaviour
{
    int number = 41;
    int passes;
    int reads;

    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        stream.Serialize(ref number);
        if (!stream.isReading)
            ++passes;
        else if (++reads == 2)
        {
            Debug.Log("net: state vanish read " + number);
            DestroyImmediate(gameObject);
        }
        stream.Serialize(ref passes);
    }
}
}
