using QueltEngine;

// A call by name whose method destroys its own object at once: the engine must not touch the object
// after the call, on the peer that calls (mode All runs it there first) or on those that receive it.
namespace QueltNetworkPlayerTest
{
public class VanishProbe : MonoBehaviour
{
    [RPC]
    void Vanish(NetworkMessageInfo info)
    {
        Debug.Log("net: Vanish from " + info.sender);
        DestroyImmediate(gameObject);
    }
}
}
