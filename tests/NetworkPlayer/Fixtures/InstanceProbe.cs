using QueltEngine;

// The network-instantiable prefab's script (tests/NetworkPlayer/network.json: three views, two on the
// root and one on its child). Each copy logs, when it is made on a peer, its three view IDs, its
// position and who made it; `live` counts the copies this peer still has.
namespace QueltNetworkPlayerTest
{
public class InstanceProbe : MonoBehaviour
{
    public static int live;

    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        live++;
        string ids = "";
        foreach (Component view in GetComponentsInChildren(typeof(NetworkView)))
            ids += " " + ((NetworkView)view).viewID;
        Debug.Log("net: instantiated by " + info.sender + " at " + transform.position.x + " ids" + ids);
    }

    void OnDestroy() { live--; }
}
}
