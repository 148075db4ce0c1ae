using System;
using System.Collections;
using QueltEngine;
using Object = QueltEngine.Object;
using Random = QueltEngine.Random;

// The level's landing pad. Once the level's goal is met, a touch-down of the craft on the pad's top is
// judged by its vertical speed (recorded by the velocity checker as the craft enters the last unit
// above the pad) and its attitude: too fast or not
// upright destroys the craft; otherwise the distance from the pad's centre is scored, the run is rated
// and stored, the craft parks and the result screen follows after a delay. A bomb level whose targets
// remain ends in death as soon as anything touches the pad while the craft has no bombs left.
public class LandingPad : MonoBehaviour
{
    public PlovexPlayer craft;
    public VelocityChecker velocityChecker;
    public GameObject fireworkPrefab;
    public float maxDescentSpeed = -11.0f;
    public float uprightTolerance = 0.4f;
    public int landingPoints = 0;
    public bool landed = false;
    public float endDelay = 1.0f;

    // The achievement for a landing right on the pad's centre.
    public const int kBullseyeAchievement = 3;

    public const string kTargetsLeftText = "Destroy every target, then land";
    public const string kGatesLeftText = "Fly through every gate, then land";
    public const string kVictimsLeftText = "Rescue everybody, then land";

    // The pad's game object, by the name the game's build gives it: the craft finds it by this name when
    // the data lost the pad's script.
    public const string kObjectName = "pad";

    void Awake()
    {
        if (craft == null)
            craft = (PlovexPlayer)Object.FindObjectOfType(typeof(PlovexPlayer));
        if (craft == null)
            MissingParts.LevelCannotBePlayed("craft");
        if (velocityChecker == null)
            velocityChecker = (VelocityChecker)Object.FindObjectOfType(typeof(VelocityChecker));
        if (velocityChecker == null)
            MissingParts.Report("VelocityChecker", name);
        if (fireworkPrefab == null)
            MissingParts.ReportComponent(this, "firework prefab");
    }

    // Without its collider the craft falls through the pad: no landing can be judged.
    void Start()
    {
        if (collider == null)
            MissingParts.LevelCannotBePlayed(name + "'s Collider");
    }

    // Without the velocity checker the pad judges the touch-down by the craft's velocity at the start of
    // the physics step that brought the contact (the contact's own velocities are those after it).
    void FixedUpdate()
    {
        if (velocityChecker != null || craft == null)
            return;
        Rigidbody body = craft.rigidbody;
        if (body != null)
            m_CraftVelocity = body.velocity;
    }

    Vector3 m_CraftVelocity = Vector3.zero;

    void OnCollisionEnter(Collision collision)
    {
        // A level without its craft or its level object is being left (named where they were missed).
        LevelAttributes2D level = craft != null ? craft.levelAttributes : null;
        if (level == null)
            return;
        if (level.goalType == GoalTypes.DestroyTargets && level.achievedCount != level.requiredCount)
        {
            if (craft.ammo < 1)
            {
                PlovexPlayer.causeOfDeath = CausesOfDeath.OutOfBombs;
                craft.OnDeath();
            }
            else
                level.ShowMessage(kTargetsLeftText);
            return;
        }
        if (level.goalType == GoalTypes.Race && RaceGate.GetGatesPassed() != level.requiredCount)
        {
            level.ShowMessage(kGatesLeftText);
            return;
        }
        if (level.goalType == GoalTypes.RescueVictims && level.achievedCount != level.requiredCount)
        {
            level.ShowMessage(kVictimsLeftText);
            return;
        }
        // A contact reported without points has no place on the pad to score; it is not judged.
        if (collision.gameObject != craft.gameObject || landed || collision.contacts.Length == 0)
            return;
        // Nor is a craft flown into the pad's side: only a contact on its top is a touch-down.
        if (!IsOnTop(collision.contacts[0]))
            return;

        float vy = velocityChecker != null ? velocityChecker.GetImpactVelocity().y : m_CraftVelocity.y;
        if (vy <= maxDescentSpeed)
        {
            PlovexPlayer.causeOfDeath = CausesOfDeath.TouchedDownTooFast;
            craft.impactKill = true;
            return;
        }
        if (!IsUpright(craft.transform))
        {
            PlovexPlayer.causeOfDeath = CausesOfDeath.TouchedDownTilted;
            craft.impactKill = true;
            return;
        }

        landed = true;
        float dx = transform.position.x - collision.contacts[0].point.x;
        landingPoints = GetLandingPoints(dx);
        int stars = PlayerPrefs.GetInt(PrefKeys.RunStars);
        level.timerStopped = true;
        float time = level.elapsedTime;
        float starShare = (float)stars / (float)LevelAttributes2D.starTotal;
        int levelNumber = Settings.currentScene - Scenes.Offset();
        int rating = GetScore(stars, landingPoints);
        Settings.StoreLevelStats(levelNumber, stars, level.achievedCount, level.achievedCount, landingPoints, time, rating,
                                 starShare);
        craft.LandedAtFinish();
        StartCoroutine("EndLevel");
    }

    // A contact whose normal leans less than 45 degrees from the vertical is on the pad's top; one on
    // its side has a horizontal normal.
    public static bool IsOnTop(ContactPoint contact)
    {
        return Mathf.Abs(contact.normal.y) >= kTopNormal;
    }

    const float kTopNormal = 0.7071f;

    // Upright while the rotation quaternion's z stays strictly inside the tolerance.
    public bool IsUpright(Transform t)
    {
        float z = t.rotation.z;
        return -uprightTolerance < z && z < uprightTolerance;
    }

    // Points by the distance from the pad's centre, with their message.
    public int GetLandingPoints(float dx)
    {
        float a = Mathf.Abs(dx);
        LevelAttributes2D level = LevelAttributes2D.GetInstance();
        if (a < 0.2f)
        {
            level.ShowMessage(5);
            Settings.StoreAchievement(kBullseyeAchievement);
            return 50;
        }
        if (a < 0.6f)
        {
            level.ShowMessage(4);
            return 20;
        }
        level.ShowMessage(3);
        return 10;
    }

    // The run's rating, 1 to 3; the best one sets off fireworks.
    public int GetScore(int stars, int points)
    {
        bool allStars = stars == LevelAttributes2D.starTotal;
        if (allStars && points == 50)
        {
            Fireworks();
            return 3;
        }
        if (allStars && points >= 20)
            return 2;
        return 1;
    }

    public void Fireworks()
    {
        if (fireworkPrefab == null)
            return;
        float r = Random.value * 6 - 3;
        GameObject firework =
            (GameObject)Object.Instantiate(fireworkPrefab, craft.transform.position + new Vector3(r, 2, 0), Quaternion.identity);
        firework.transform.localScale = new Vector3(0.2f, 0.2f, 0.2f);
    }

    public IEnumerator EndLevel()
    {
        yield return new WaitForSeconds(endDelay);
        if (landingPoints == 50)
        {
            Fireworks();
            yield return new WaitForSeconds(endDelay);
        }
        Settings.Save(PrefKeys.ReturnScene, craft.levelAttributes.sceneLevel + Scenes.Offset());
        GC.Collect();
        Application.LoadLevel(Scenes.Result);
    }
}
