using QueltEngine;

// The network-instantiable prefab's script (tests/NetworkPlayer/network.json: three views, two on the
// root and one on its child). Each copy logs, when it is made on a peer, its three view IDs, its
// position and who made it; `live` counts the copies this peer still has. The copy made at x 30
// destroys itself at once.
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
        // The copy at x 30 destroys itself in the call that announces it.
        if (transform.position.x == 30)
        {
            DestroyImmediate(gameObject);
            Debug.Log("net: instance vanished");
        }
    }

    void OnDestroy() { live--; }
}
}
