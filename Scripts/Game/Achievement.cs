using QueltEngine;
using Object = QueltEngine.Object;

// A trigger placed in a level: when the craft touches it, it awards its achievement with a message on
// the display (award mode) or raises a saved counter (any other key), and goes. One whose achievement
// was earned before goes at once.
public class Achievement : MonoBehaviour
{
    public AudioClip awardSound;
    public string counterKey = PrefKeys.RunStars;
    public int achievementId = 0;

    public static LevelAttributes2D cachedLevelAttributes;

    // The counter key that selects award mode.
    public const string kAwardKey = "award";
    public const string kMessagePrefix = "Achievement: ";

    void Awake()
    {
        if (Settings.GetAchievement(achievementId))
            Destroy(gameObject);
        if (cachedLevelAttributes == null)
            cachedLevelAttributes = (LevelAttributes2D)Object.FindObjectOfType(typeof(LevelAttributes2D));
    }

    void OnTriggerEnter(Collider other)
    {
        if (!other.CompareTag(Tags.Craft))
            return;
        // The trigger goes at the end of this step: the sound plays from a source of its own at the
        // trigger's place, so it is heard to its end.
        if (Settings.GetAudio() > 0 && awardSound != null)
            AudioSource.PlayClipAtPoint(awardSound, transform.position);
        if (counterKey == kAwardKey)
        {
            Debug.Log("Achievement trigger " + achievementId);
            Settings.StoreAchievement(achievementId);
            cachedLevelAttributes.messageText = kMessagePrefix + Settings.achievements[achievementId].title;
            cachedLevelAttributes.messageVisible = true;
            // A message picture still showing would hide the text until it goes.
            cachedLevelAttributes.messageIndex = -1;
        }
        else
            Settings.CountUp(counterKey);
        Destroy(gameObject);
    }
}
