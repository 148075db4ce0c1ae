using QueltEngine;

// The limits of a thumb-stick's texture corner, in screen pixels.
[System.Serializable]
public class Boundary
{
    public Vector2 min = Vector2.zero;
    public Vector2 max = Vector2.zero;
}

// An on-screen touch joystick on a GUITexture: in thumb-stick mode the texture follows the finger
// inside its bounds, in touch-zone mode the texture marks a zone and the position is the finger's
// offset from where it touched down. It publishes a position of -1..1 per axis after a dead zone and
// a tap count. All joysticks of the scene share one list so a finger drives at most one of them.
public class Joystick : MonoBehaviour
{
    public GUITexture padTexture;
    public Boundary thumbBounds = new Boundary();
    public bool usesTouchZone = false;
    public Rect touchArea;
    public Vector2 deadZoneSize = Vector2.zero;
    public bool rescaleOutsideDeadZone = false;
    public Vector2 stickPosition = Vector2.zero;
    public int tapTotal = 0;
    public int heldFingerId = -1;
    public float tapWindowLeft = 0.0f;
    public Vector2 fingerStart;
    public Rect restRect;
    public Vector2 halfSize;
    public Vector2 restCenter;

    public static float tapWindow = 0.3f;
    public static Joystick[] allJoysticks;
    public static bool joysticksListed = false;

    const float kZoneIdleAlpha = 0.025f;
    const float kZoneHeldAlpha = 0.15f;

    public virtual void Start()
    {
        // A level load brings new joysticks: the shared list must be rebuilt to hold them.
        joysticksListed = false;
        padTexture = GetComponent<GUITexture>();
        restRect = padTexture.pixelInset;
        restRect.x += transform.position.x * Screen.width;
        restRect.y += transform.position.y * Screen.height;
        transform.position = new Vector3(0, 0, transform.position.z);

        if (usesTouchZone)
        {
            if (padTexture.texture)
                touchArea = restRect;
        }
        else
        {
            halfSize = new Vector2(restRect.width * 0.5f, restRect.height * 0.5f);
            restCenter = new Vector2(restRect.x + halfSize.x, restRect.y + halfSize.y);
            thumbBounds.min = new Vector2(restRect.x - halfSize.x, restRect.y - halfSize.y);
            thumbBounds.max = new Vector2(restRect.x + halfSize.x, restRect.y + halfSize.y);
        }
    }

    // A destroyed joystick must leave the shared list, or the next finger taken would reach it.
    public virtual void OnDestroy()
    {
        joysticksListed = false;
    }

    public virtual void Disable()
    {
        gameObject.active = false;
        joysticksListed = false;
    }

    public virtual void ResetJoystick()
    {
        padTexture.pixelInset = restRect;
        heldFingerId = -1;
        stickPosition = Vector2.zero;
        if (usesTouchZone)
            SetAlpha(kZoneIdleAlpha);
    }

    public virtual bool IsFingerDown()
    {
        return heldFingerId != -1;
    }

    public virtual void LatchedFinger(int fingerId)
    {
        if (heldFingerId == fingerId)
            ResetJoystick();
    }

    public virtual void Update()
    {
        if (!joysticksListed)
            ListJoysticks();

        if (tapWindowLeft > 0)
            tapWindowLeft -= Time.deltaTime;
        else
            tapTotal = 0;

        Touch[] touches = Input.touches;
        if (touches.Length == 0)
        {
            ResetJoystick();
        }
        else
        {
            foreach (Touch touch in touches)
                FollowTouch(touch);
        }

        if (!usesTouchZone)
        {
            Rect inset = padTexture.pixelInset;
            stickPosition.x = AxisRatio(inset.x + halfSize.x - restCenter.x, halfSize.x);
            stickPosition.y = AxisRatio(inset.y + halfSize.y - restCenter.y, halfSize.y);
        }

        stickPosition.x = ApplyDeadZone(stickPosition.x, deadZoneSize.x);
        stickPosition.y = ApplyDeadZone(stickPosition.y, deadZoneSize.y);
    }

    void FollowTouch(Touch touch)
    {
        Vector2 position = touch.position;
        bool hit = usesTouchZone ? touchArea.Contains(position) : padTexture.HitTest(position);

        if (hit && heldFingerId != touch.fingerId)
        {
            if (usesTouchZone)
            {
                SetAlpha(kZoneHeldAlpha);
                fingerStart = position;
            }
            heldFingerId = touch.fingerId;
            if (tapWindowLeft > 0)
            {
                tapTotal++;
            }
            else
            {
                tapTotal = 1;
                tapWindowLeft = tapWindow;
            }
            foreach (Joystick other in allJoysticks)
            {
                if (other != null && other != this)
                    other.LatchedFinger(touch.fingerId);
            }
        }

        if (heldFingerId != touch.fingerId)
            return;
        if (touch.tapCount > tapTotal)
            tapTotal = touch.tapCount;
        if (usesTouchZone)
        {
            stickPosition.x = Mathf.Clamp(AxisRatio(position.x - fingerStart.x, touchArea.width / 2), -1, 1);
            stickPosition.y = Mathf.Clamp(AxisRatio(position.y - fingerStart.y, touchArea.height / 2), -1, 1);
        }
        else
        {
            Rect inset = padTexture.pixelInset;
            inset.x = Mathf.Clamp(position.x - halfSize.x, thumbBounds.min.x, thumbBounds.max.x);
            inset.y = Mathf.Clamp(position.y - halfSize.y, thumbBounds.min.y, thumbBounds.max.y);
            padTexture.pixelInset = inset;
        }
        if (touch.phase == TouchPhase.FingerLifted || touch.phase == TouchPhase.TouchCancelled)
            ResetJoystick();
    }

    static void ListJoysticks()
    {
        Object[] found = Object.FindObjectsOfType(typeof(Joystick));
        allJoysticks = new Joystick[found.Length];
        for (int i = 0; i < found.Length; i++)
            allJoysticks[i] = (Joystick)found[i];
        joysticksListed = true;
    }

    // A pad or zone without extent on an axis gives 0 on it rather than not-a-number.
    static float AxisRatio(float offset, float half)
    {
        return half == 0 ? 0 : offset / half;
    }

    // Values inside the dead zone become 0; outside it, optionally, the rest of the range is spread
    // over 0..1. A dead zone of 1 or more leaves no range, so it gives 0.
    float ApplyDeadZone(float value, float deadZone)
    {
        float magnitude = Mathf.Abs(value);
        if (magnitude < deadZone || deadZone >= 1)
            return 0;
        if (rescaleOutsideDeadZone)
            return Mathf.Sign(value) * (magnitude - deadZone) / (1 - deadZone);
        return value;
    }

    void SetAlpha(float alpha)
    {
        Color color = padTexture.color;
        color.a = alpha;
        padTexture.color = color;
    }

    public virtual void Main()
    {
    }
}
