using QueltEngine;

// The script of the image-effect check (tests/ScriptedPlayer/imageeffect.json): on a camera, its
// OnRenderImage is called after the camera's scene with the texture the camera rendered into and the
// camera's target (null: the screen), and writes the target inverted through Graphics.Blit.
namespace QueltScriptedPlayerTest
{
public class ImageEffectProbe : MonoBehaviour
{
    const string kInvert = "Shader \"Hidden/Probe Invert\" { Properties { _MainTex (\"Texture\", 2D) = \"white\" {} } " +
        "SubShader { Pass { ZTest Always Cull Off ZWrite Off Fog { Mode Off } " +
        "SetTexture [_MainTex] { combine one - texture } } } }";
    Material invert;

    static string Rounded(Vector3 v)
    {
        return Mathf.Round(v.x) + "," + Mathf.Round(v.y) + "," + Mathf.Round(v.z);
    }

    void Start()
    {
        Debug.Log("image: Start");
        invert = new Material(kInvert);
        // The camera's scripting handle: settings, rectangles and point conversions both ways.
        Camera cam = GetComponent<Camera>();
        cam.fieldOfView = 50;
        cam.rect = new Rect(0, 0, 0.5f, 1);
        Vector3 world = new Vector3(1, 2, 10);
        Vector3 screen = cam.WorldToScreenPoint(world);
        Debug.Log("camera: fov=" + cam.fieldOfView + " pixelRect=" + cam.pixelRect.width + "x" + cam.pixelRect.height +
                  " clear=" + cam.clearFlags + " cameras=" + Camera.allCameras.Length +
                  " back=" + Rounded(cam.ScreenToWorldPoint(screen)) + " ray=" +
                  Rounded(cam.ViewportPointToRay(new Vector3(0.5f, 0.5f, 0)).direction) +
                  " distances=" + cam.layerCullDistances.Length);
        try
        {
            cam.layerCullDistances = new float[31];
        }
        catch (QueltException e)
        {
            Debug.Log("camera: refused" + e.Message);
        }
        cam.rect = new Rect(0, 0, 1, 1);
        FillCameraArrays(cam);
    }

    // The mouse messages' way to the camera list: an array the caller keeps, filled as far as it goes
    // in Camera.allCameras' order, the slots after the cameras cleared, the whole count answered.
    static void FillCameraArrays(Camera cam)
    {
        Camera[] extra = new Camera[5];
        for (int i = 0; i < extra.Length; i++)
            extra[i] = (Camera)new GameObject("extra camera " + i).AddComponent(typeof(Camera));
        System.Reflection.MethodInfo fill = typeof(Camera).GetMethod(
            "Internal_GetAllCameras", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static);
        Camera[] small = new Camera[2], big = new Camera[8];
        for (int i = 0; i < big.Length; i++)
            big[i] = cam; // what an earlier frame left
        int smallCount = (int)fill.Invoke(null, new object[] { small });
        int bigCount = (int)fill.Invoke(null, new object[] { big });
        Camera[] all = Camera.allCameras;
        bool same = true;
        for (int i = 0; i < all.Length; i++)
            same &= big[i] == all[i] && (i >= small.Length || small[i] == all[i]);
        int cleared = 0;
        for (int i = all.Length; i < big.Length; i++)
            if (big[i] == null)
                cleared++;
        Debug.Log("camera: fill " + smallCount + " " + bigCount + " of " + all.Length + " same=" + same +
                  " cleared=" + cleared);
        foreach (Camera extraCamera in extra)
            DestroyImmediate(extraCamera.gameObject);
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Debug.Log("image: OnRenderImage source=" + (source != null ? source.name : "none") +
                  " destination=" + (destination != null ? destination.name : "screen"));
        Graphics.Blit(source, destination, invert);
    }
}
}
