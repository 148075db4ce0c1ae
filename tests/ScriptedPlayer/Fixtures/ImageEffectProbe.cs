using QueltEngine;

// The script of the image-effect check (tests/ScriptedPlayer/imageeffect.json): on a camera, its
// OnRenderImage is called after the camera's scene with the texture the camera rendered into and the
// camera's target (null: the screen).
namespace QueltScriptedPlayerTest
{
public class ImageEffectProbe : MonoBehaviour
{
    void Start()
    {
        Debug.Log("image: Start");
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Debug.Log("image: OnRenderImage source=" + (source != null ? source.name : "none") +
                  " destination=" + (destination != null ? destination.name : "screen"));
    }
}
}
