using System;

namespace QueltEngine
{
// The pointer's messages to the game objects under it, once a frame after the input step (the player
// calls DoSendMouseEvents): what each camera's GUI layer and a physics ray from each camera hit, slot 0
// the GUI element, slot 1 the 3-D object. The six messages go by SendMessage, no receiver required.
internal class SendMouseEvents
{
    internal const string kEnter = "OnPointerArrive";
    internal const string kOver = "OnPointerStay";
    internal const string kExit = "OnPointerLeave";
    internal const string kDown = "OnPointerPress";
    internal const string kUp = "OnPointerRelease";
    internal const string kDrag = "OnPointerHeld";

    // Layer 2 is never hit by the 3-D test.
    const int kIgnoredLayerBit = 1 << 2;

    internal struct MouseOverPair
    {
        public GameObject target;
        public Camera camera;

        public MouseOverPair(GameObject target, Camera camera)
        {
            this.target = target;
            this.camera = camera;
        }

        // A receiver may destroy the target: the messages after it in the frame go to no one.
        public void SendMessage(string name)
        {
            if (target != null)
                target.SendMessage(name, null, SendMessageOptions.ReceiverNotRequired);
        }

        public static bool ComparePair(MouseOverPair a, MouseOverPair b)
        {
            return a.target == b.target && a.camera == b.camera;
        }

        public static implicit operator bool(MouseOverPair pair)
        {
            return pair.target != null && pair.camera != null;
        }
    }

    static MouseOverPair[] s_LastHit;
    static MouseOverPair[] s_MouseDownHit;
    // The cameras of the frame, kept from frame to frame (Camera.allCameras answers a new array).
    static Camera[] s_Cameras = new Camera[4];

    static SendMouseEvents()
    {
        s_LastHit = new MouseOverPair[2];
        s_MouseDownHit = new MouseOverPair[2];
    }

    internal static void DoSendMouseEvents()
    {
        // Slot 0 and slot 1 as locals: an array here was a frame's garbage.
        MouseOverPair guiHit = new MouseOverPair(), sceneHit = new MouseOverPair();
        Vector3 mouse = Input.mousePosition;
        int cameraCount = Camera.Internal_GetAllCameras(s_Cameras);
        if (cameraCount > s_Cameras.Length)
        {
            s_Cameras = new Camera[cameraCount];
            cameraCount = Camera.Internal_GetAllCameras(s_Cameras);
        }
        if (!GUIUtility.mouseUsed)
        {
            for (int i = 0; i < cameraCount; ++i)
            {
                Camera camera = s_Cameras[i];
                if (!camera.pixelRect.Contains(mouse))
                    continue;
                GUILayer layer = (GUILayer)camera.GetComponent(typeof(GUILayer));
                if (layer != null)
                {
                    GUIElement element = layer.HitTest(mouse);
                    if (element != null)
                        guiHit = new MouseOverPair(element.gameObject, camera);
                }
                if (camera.farClipPlane > 0.0f)
                {
                    Ray ray = camera.ScreenPointToRay(mouse);
                    RaycastHit hit;
                    if (Physics.Raycast(ray.origin, ray.direction, out hit, camera.farClipPlane,
                                        camera.cullingMask & ~kIgnoredLayerBit))
                    {
                        Rigidbody body = hit.rigidbody;
                        sceneHit = new MouseOverPair(body != null ? body.gameObject : hit.collider.gameObject, camera);
                        continue;
                    }
                }
                // An opaque camera hides what earlier cameras hit.
                if (camera.clearFlags == CameraClearFlags.Skybox || camera.clearFlags == CameraClearFlags.SolidColour)
                    sceneHit = new MouseOverPair();
            }
        }
        SendEvents(0, guiHit);
        SendEvents(1, sceneHit);
    }

    static void SendEvents(int slot, MouseOverPair current)
    {
        bool down = Input.GetMouseButtonDown(0);
        bool held = Input.GetMouseButton(0);
        MouseOverPair pressed = down ? current : held ? s_MouseDownHit[slot] : new MouseOverPair();
        if (MouseOverPair.ComparePair(pressed, s_MouseDownHit[slot]))
        {
            if (pressed)
                pressed.SendMessage(kDrag);
        }
        else
        {
            if (s_MouseDownHit[slot])
                s_MouseDownHit[slot].SendMessage(kUp);
            if (pressed)
            {
                pressed.SendMessage(kDown);
                pressed.SendMessage(kDrag);
            }
        }
        s_MouseDownHit[slot] = pressed;

        if (MouseOverPair.ComparePair(current, s_LastHit[slot]))
        {
            if (current)
                current.SendMessage(kOver);
        }
        else
        {
            if (s_LastHit[slot])
                s_LastHit[slot].SendMessage(kExit);
            if (current)
            {
                current.SendMessage(kEnter);
                current.SendMessage(kOver);
            }
        }
        s_LastHit[slot] = current;
    }
}
}
