using QueltEngine;

// A script observed by its view (scene view 8, unreliable) that destroys its own object the first time
// it reads a state: the view must not touch itself after the call. The server writes a number each pass.
namespace QueltNetworkPlayerTest
{
public class StateVanishProbe : MonoBehaviour
{
    int number = 41;

    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        stream.Serialize(ref number);
        if (stream.isReading)
        {
            Debug.Log("net: state vanish read " + number);
            DestroyImmediate(gameObject);
        }
    }
}
}
