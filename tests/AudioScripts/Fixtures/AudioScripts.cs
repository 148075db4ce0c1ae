using System;
using QueltEngine;

namespace QueltAudioTest
{
// Each method drives the managed audio API and answers what it saw as text.
public static class AudioScripts
{
    static AudioSource NewSource(string name)
    {
        GameObject gameObject = new GameObject(name);
        return (AudioSource)gameObject.AddComponent(typeof(AudioSource));
    }

    public static string SourceProperties()
    {
        AudioSource source = NewSource("Properties");
        string text = "";
        source.volume = 1.5f;
        text += "volume " + source.volume;
        source.volume = -0.2f;
        text += " " + source.volume;
        source.spread = 400;
        text += ", spread " + source.spread;
        source.panLevel = 2;
        text += ", panLevel " + source.panLevel;
        source.minDistance = 3;
        source.maxDistance = 1;
        text += ", maxDistance " + source.maxDistance;
        source.rolloffMode = AudioRolloffMode.Linear;
        text += ", rolloff " + source.rolloffMode;
        source.rolloffFactor = 2;
        text += ", rolloffFactor " + source.rolloffFactor;
        source.velocityUpdateMode = AudioVelocityUpdateMode.FixedStep;
        text += ", velocity " + source.velocityUpdateMode;
        source.PlayOneShot(null);
        text += ", isPlaying " + source.isPlaying;
        return text;
    }

    public static string Readers()
    {
        AudioSource source = NewSource("Readers");
        float[] spectrum = source.GetSpectrumData(100, 0, FFTWindow.Hanning);
        float[] output = source.GetOutputData(256, 0);
        float sum = 0;
        foreach (float value in spectrum)
            sum += Math.Abs(value);
        foreach (float value in output)
            sum += Math.Abs(value);
        return "spectrum " + spectrum.Length + ", output " + output.Length + ", sum " + sum;
    }

    public static string FiltersAndZone()
    {
        // Filters need a source or a listener beside them.
        GameObject gameObject = new GameObject("Effects", typeof(AudioSource));
        AudioEchoFilter echo = (AudioEchoFilter)gameObject.AddComponent(typeof(AudioEchoFilter));
        string text = "";
        echo.delay = 12.7f;
        text += "echo " + echo.delay;
        echo.delay = -5;
        text += " " + echo.delay;
        AudioReverbZone zone = (AudioReverbZone)gameObject.AddComponent(typeof(AudioReverbZone));
        zone.reflectionsDelay = 0.2f;
        text += ", reflectionsDelay " + zone.reflectionsDelay;
        zone.reflectionsDelay = 0.5f;
        text += " " + zone.reflectionsDelay;
        zone.diffusion = 150;
        text += ", diffusion " + zone.diffusion;
        zone.reverbPreset = AudioReverbPreset.Hangar;
        text += ", hangar room " + zone.room + " decay " + zone.decayTime;
        AudioReverbFilter reverb = (AudioReverbFilter)gameObject.AddComponent(typeof(AudioReverbFilter));
        reverb.reverbPreset = AudioReverbPreset.Generic;
        text += ", filter room " + reverb.room;
        return text;
    }

    // The speaker made by the native side plays after a delay of one second at 44100 Hz.
    public static string PlayDelayed()
    {
        AudioSource source = GameObject.Find("Speaker").GetComponent<AudioSource>();
        source.Play(44100);
        string text = "isPlaying " + source.isPlaying + ", rate " + AudioSettings.outputSampleRate;
        source.Pause();
        text += ", paused " + source.isPlaying;
        source.Play();
        text += ", resumed " + source.isPlaying;
        return text;
    }

    public static string PlaySpeaker()
    {
        AudioSource source = GameObject.Find("Speaker").GetComponent<AudioSource>();
        source.Play();
        return "length " + source.clip.length + ", frequency " + source.clip.frequency + ", channels " + source.clip.channels;
    }

    // The largest magnitude of the whole mix's latest 1024 samples.
    public static string MixLevel()
    {
        float[] samples = AudioListener.GetOutputData(1024, 0);
        float peak = 0;
        foreach (float value in samples)
            peak = Math.Max(peak, Math.Abs(value));
        return peak > 0.1f ? "heard" : "silent " + peak;
    }

    // A clip played at a point gets a game object of its own with a playing 3-D source there.
    public static string PlayAtPoint()
    {
        AudioClip clip = GameObject.Find("Speaker").GetComponent<AudioSource>().clip;
        AudioSource.PlayClipAtPoint(clip, new Vector3(1, 2, 3), 0.5f);
        GameObject made = GameObject.Find("One shot audio");
        AudioSource source = made.GetComponent<AudioSource>();
        return "at " + made.transform.position.x + " " + made.transform.position.y + " " + made.transform.position.z +
               ", volume " + source.volume + ", playing " + source.isPlaying + ", same clip " + (source.clip == clip);
    }

    public static string Pause()
    {
        AudioListener.pause = true;
        string text = "paused " + AudioListener.pause + " " + GameObject.Find("Speaker").GetComponent<AudioSource>().isPlaying;
        AudioListener.pause = false;
        text += ", resumed " + AudioListener.pause + " " + GameObject.Find("Speaker").GetComponent<AudioSource>().isPlaying;
        return text;
    }
}
}
