namespace QueltEngine
{
// Plays a sound clip, in 3-D when the clip asks for it: a main channel (Play, Pause, Stop) and any
// number of overlapping one-shots. Every property reads or writes the engine's source at once.
public partial class AudioSource : AudioBehaviour
{
    // The name of the game objects that PlayClipAtPoint makes.
    const string kOneShotObjectName = "One shot audio";

    public void Play()
    {
        Play(0);
    }

    public void Stop()
    {
        INTERNAL_CALL_Stop(this);
    }

    public void Pause()
    {
        INTERNAL_CALL_Pause(this);
    }

    public void PlayOneShot(AudioClip clip)
    {
        PlayOneShot(clip, 1.0f);
    }

    public static void PlayClipAtPoint(AudioClip clip, Vector3 position)
    {
        PlayClipAtPoint(clip, position, 1.0f);
    }

    // Plays the clip once at the position on a game object of its own, destroyed after the clip's
    // length. A null clip plays nothing and raises the null-reference exception of reading its length.
    public static void PlayClipAtPoint(AudioClip clip, Vector3 position, float volume)
    {
        GameObject gameObject = new GameObject(kOneShotObjectName);
        gameObject.transform.position = position;
        AudioSource source = (AudioSource)gameObject.AddComponent(typeof(AudioSource));
        source.clip = clip;
        source.volume = volume;
        source.Play();
        Object.Destroy(gameObject, clip.length);
    }

    // The main channel's latest samples of one output channel, oldest first; without a main channel
    // (or for a channel, or a count, the kit cannot give) the array stays as it was.
    public float[] GetOutputData(int numSamples, int channel)
    {
        float[] samples = new float[numSamples];
        GetOutputDataHelper(samples, channel);
        return samples;
    }

    public void GetOutputData(float[] samples, int channel)
    {
        GetOutputDataHelper(samples, channel);
    }

    // The main channel's spectrum from 0 Hz upward; the length is a power of two from 64 to 8192.
    public float[] GetSpectrumData(int numSamples, int channel, FFTWindow window)
    {
        float[] samples = new float[numSamples];
        GetSpectrumDataHelper(samples, channel, window);
        return samples;
    }

    public void GetSpectrumData(float[] samples, int channel, FFTWindow window)
    {
        GetSpectrumDataHelper(samples, channel, window);
    }
}
}
