using System;
using QueltEngine;

// A list of numbered rows in a window that fills the screen less a margin, scrolled by one finger:
// a drag moves the list, a flick lets it coast for a moment after the finger lifts, and a still tap
// on a row selects it and reports it in the log.
public class GUITouchScroll : MonoBehaviour
{
    public GUISkin skin;
    public GUIStyle selectedStyle;
    public int selectedRow = -1;   // the row under the finger since it touched down; -1 for none
    public float releaseSpeed = 0; // pixels per second after a flick; 0 at rest
    public float releaseTime = 0;  // Time.time of the last release
    public Vector2 scrollPosition = Vector2.zero;
    public int rowCount;
    public Vector2 rowSize;
    public Vector2 windowMargin;
    public Vector2 listMargin;
    public Rect windowRect;

    // The coast slows to nothing over this many seconds, but stops halfway, at half the release speed.
    public const float kCoastSeconds = 0.5f;
    // A release whose last step moved less than this many pixels does not start a coast.
    public const float kFlickPixels = 10.0f;
    // Application.platform on the device, where taps are reported by the touch handling alone.
    const int kDevicePlatform = 8;

    const string kWindowTitle = "Rows";
    const string kRowLabel = "Row ";
    const string kTapLog = "Tapped row ";
    const string kPressLog = "Pressed row ";

    void Update()
    {
        if (iPhoneInput.touchCount != 1)
        {
            Coast(Time.time, Time.deltaTime);
            return;
        }
        iPhoneTouch touch = iPhoneInput.touches[0];
        HandleTouch(touch.phase, touch.position, touch.positionDelta, touch.timeDelta, Time.time);
    }

    // Not exactly one finger: no selection; a running coast goes on.
    public void Coast(float now, float deltaTime)
    {
        selectedRow = -1;
        if (releaseSpeed == 0)
            return;
        float t = (now - releaseTime) / kCoastSeconds;
        float speed = Mathf.Lerp(releaseSpeed, 0, t);
        scrollPosition.y += speed * deltaTime;
        if (t >= 0.5f)
            releaseSpeed = 0;
    }

    // One finger's record of this frame. Positions count y upward from the bottom of the screen.
    public void HandleTouch(TouchPhase phase, Vector2 position, Vector2 delta, float timeDelta, float now)
    {
        switch (phase)
        {
        case TouchPhase.FingerPlaced:
            selectedRow = TouchToRowIndex(position);
            releaseSpeed = 0;
            break;
        case TouchPhase.TouchCancelled:
            selectedRow = -1;
            break;
        case TouchPhase.FingerMoved:
            selectedRow = -1;
            scrollPosition.y += delta.y;
            break;
        case TouchPhase.FingerLifted:
            if (selectedRow >= 0)
            {
                Debug.Log(kTapLog + selectedRow);
                break;
            }
            if (IsFlick(delta, timeDelta))
                releaseSpeed = (int)(float)(delta.y / timeDelta);
            releaseTime = now;
            break;
        default:
            break;
        }
    }

    // Whether a release's last step starts a coast: it moved far enough, over a time step that gives it
    // a speed (a step is 0 long when the touch's events of the frame share one timestamp).
    public static bool IsFlick(Vector2 delta, float timeDelta)
    {
        return Mathf.Abs(delta.y) >= kFlickPixels && timeDelta > 0;
    }

    // The row under a touch position; below the last row answers rowCount, which matches no row.
    public int TouchToRowIndex(Vector2 position)
    {
        double y = (double)Screen.height - position.y + scrollPosition.y - windowMargin.y - listMargin.y;
        return Math.Min((int)(y / rowSize.y), rowCount);
    }

    void OnGUI()
    {
        GUI.skin = skin;
        windowRect = new Rect(windowMargin.x, windowMargin.y, Screen.width - 2 * windowMargin.x,
                              Screen.height - 2 * windowMargin.y);
        GUI.Window(0, windowRect, DoWindow, kWindowTitle);
    }

    public void DoWindow(int windowId)
    {
        Rect view = new Rect(listMargin.x, listMargin.y, windowRect.width - 2 * listMargin.x,
                             windowRect.height - 2 * listMargin.y);
        Rect content = new Rect(0, 0, rowSize.x, rowCount * rowSize.y);
        scrollPosition = GUI.BeginScrollView(view, scrollPosition, content, false, false);
        for (int i = 0; i < rowCount; i++)
        {
            float top = i * rowSize.y;
            // Rows wholly outside the visible band are not drawn.
            if (top + rowSize.y < scrollPosition.y || top > scrollPosition.y + view.height)
                continue;
            Rect row = new Rect(0, top, rowSize.x, rowSize.y);
            GUIStyle style = i == selectedRow ? selectedStyle : GUI.skin.button;
            if (GUI.Button(row, kRowLabel + i, style) && (int)Application.platform != kDevicePlatform)
                Debug.Log(kPressLog + i);
        }
        GUI.EndScrollView();
    }
}
