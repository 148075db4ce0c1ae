using System;
using QueltEngine;

// The script of the audio player check: on its source it plays one-shots of a clip, destroys the
// clip while they play, then uses the source again (pitch, Play, another one-shot), and logs what it
// sees. Lines are marked "oneshots: ".
namespace QueltAudioPlayerTest
{
public class OneShotProbe : MonoBehaviour
{
    public AudioClip doomed;
    public AudioClip kept;
    int m_Frame;

    void Update()
    {
        ++m_Frame;
        AudioSource source = (AudioSource)GetComponent(typeof(AudioSource));
        if (m_Frame == 2)
        {
            source.PlayOneShot(doomed);
            source.PlayOneShot(doomed, 0.5f);
            DestroyImmediate(doomed);
            // Each of these walks the one-shots of the destroyed clip.
            source.pitch = 1.5f;
            source.Play();
            source.PlayOneShot(kept, 0.25f);
            source.pitch = 1.0f;
            Debug.Log("oneshots: after destroy clip gone=" + (doomed == null) + " pitch=" + source.pitch +
                      " playing=" + source.isPlaying);
        }
        else if (m_Frame == 4)
        {
            source.pitch = 0.5f;
            source.Stop();
            Debug.Log("oneshots: stopped playing=" + source.isPlaying);
        }
    }
}
}
