using QueltEngine;

// A collectable star: it spins now and then with a twinkle, and when the craft touches it, it plays its
// sound, raises the run's star counter and disappears.
public class Star : MonoBehaviour
{
    public AudioClip collectSound;
    public AudioClip twinkleSound;
    public string counterKey = PrefKeys.RunStars;
    public float spinStep = 20.0f;
    public float spunAngle = 0.0f;

    void Awake()
    {
        if (collectSound == null)
            MissingParts.ReportComponent(this, "collect sound");
        InvokeRepeating("Spin", 0.0f, 0.02f);
    }

    public void Spin()
    {
        if (spunAngle <= 360.0f)
        {
            transform.Rotate(Vector3.up, spinStep, Space.Local);
            spunAngle += spinStep;
            return;
        }
        if (Settings.GetAudio() > 0 && twinkleSound != null)
        {
            AudioSource source = audio;
            if (source != null)
                source.PlayOneShot(twinkleSound);
            else
                MissingParts.ReportComponent(this, "AudioSource");
        }
        spunAngle = 0.0f;
        transform.rotation = Quaternion.identity;
        CancelInvoke("Spin");
        InvokeRepeating("Spin", 1.0f + 2.0f * Random.value, 0.02f);
    }

    void OnTriggerEnter(Collider other)
    {
        if (!other.CompareTag(Tags.Craft))
            return;
        // The star's own source goes with the star: the sound plays from a source of its own at the
        // star's place, so it is heard to its end.
        if (Settings.GetAudio() > 0 && collectSound != null)
            AudioSource.PlayClipAtPoint(collectSound, transform.position);
        Settings.CountUp(counterKey);
        Destroy(gameObject);
    }
}
