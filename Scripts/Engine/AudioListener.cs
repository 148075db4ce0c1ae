namespace QueltEngine
{
// The component that hears. Its static members are the audio manager's: the master volume, the pause
// of every playing source and the readers of the whole mix.
public partial class AudioListener : AudioBehaviour
{
    public static float[] GetOutputData(int numSamples, int channel)
    {
        float[] samples = new float[numSamples];
        GetOutputDataHelper(samples, channel);
        return samples;
    }

    public static void GetOutputData(float[] samples, int channel)
    {
        GetOutputDataHelper(samples, channel);
    }

    public static float[] GetSpectrumData(int numSamples, int channel, FFTWindow window)
    {
        float[] samples = new float[numSamples];
        GetSpectrumDataHelper(samples, channel, window);
        return samples;
    }

    public static void GetSpectrumData(float[] samples, int channel, FFTWindow window)
    {
        GetSpectrumDataHelper(samples, channel, window);
    }
}
}
