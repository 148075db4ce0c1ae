using QueltEngine;

namespace QueltStockTest
{
// Sits on the third-person character and logs its speed, state and playing clip at chosen frames,
// its take-off speed, and where its camera rests and how it moves during the rise.
public class HeroWatcher : MonoBehaviour
{
    ThirdPersonController hero;
    ThirdPersonCamera follow;
    Animation clips;
    int frame;
    float takeOffCameraY, risingClimb = -1000, takeOffTime = -1;
    bool graceShortly = true, graceLater = true;
    bool rising;

    void Start()
    {
        hero = GetComponent<ThirdPersonController>();
        follow = GetComponent<ThirdPersonCamera>();
        clips = GetComponent<Animation>();
    }

    // The take-off message reaches every component of the object; the controller has set the speed.
    void DidJump()
    {
        Report.Log("hero take-off speed", hero.verticalVelocity);
        takeOffCameraY = follow.cameraTransform.position.y;
        takeOffTime = Time.time;
        rising = true;
    }

    string Strongest()
    {
        string best = "none";
        float weight = -1;
        foreach (string name in new[] { "idle", "walk", "run", "jumpPose" })
        {
            AnimationState state = clips[name];
            if (state != null && state.enabled && state.weight > weight)
            {
                weight = state.weight;
                best = name;
            }
        }
        return best;
    }

    void Sample(string when)
    {
        Report.Log("hero " + when + " speed", hero.GetSpeed());
        Report.Log("hero " + when + " state", hero.motionState.ToString());
        Report.Log("hero " + when + " clip", Strongest());
    }

    void LateUpdate()
    {
        ++frame;
        // The grace of 0.25 s after the last grounded frame: kept 0.1 s after the take-off, gone at 0.3 s.
        if (takeOffTime >= 0 && hero.jumpUnderWay)
        {
            float since = Time.time - takeOffTime;
            if (since > 0.08f && since < 0.12f)
                graceShortly = hero.IsGroundedWithTimeout();
            if (since > 0.28f && since < 0.32f)
                graceLater = hero.IsGroundedWithTimeout();
        }
        if (frame == 230)
        {
            Report.Log("hero grounded with grace shortly after the take-off", graceShortly);
            Report.Log("hero grounded with grace later in the air", graceLater);
        }
        if (rising)
        {
            if (hero.jumpUnderWay && !hero.jumpApexReached)
                risingClimb = Mathf.Max(risingClimb, follow.cameraTransform.position.y - takeOffCameraY);
            else
            {
                rising = false;
                Report.Log("hero camera climb during the rise", risingClimb);
            }
        }
        // w from frame 10, shift from 150, space at 200, all released at 240.
        if (frame == 60)
            Sample("walking");
        else if (frame == 145)
            Sample("trotting");
        else if (frame == 195)
            Sample("running");
        else if (frame == 206)
            Sample("jumping");
        else if (frame == 320)
        {
            Sample("resting");
            Vector3 centre = transform.position + follow.GetCenterOffset();
            Vector3 camera = follow.cameraTransform.position;
            Vector3 offset = camera - centre;
            Report.Log("hero camera behind", new Vector3(offset.x, 0, offset.z).magnitude);
            Report.Log("hero camera above the centre", offset.y);
            Report.Log("hero camera off the back", Vector3.Angle(new Vector3(offset.x, 0, offset.z), -transform.forward));
        }
    }
}
}
