using System;
using System.Text;
using QueltEngine;

// The scripts of the particle check (tests/ParticlesPlayer/particles.json). Every line they log starts
// with "particles: " so the test can pick them out of the player's output.
namespace QueltParticlesTest
{
static class Report
{
    public static void Log(string text) { Debug.Log("particles: " + text); }
    public static string F(float value) { return value.ToString("F4"); }
}

// Level 0 only loads level 1, the particle level, once the clock runs at its steady step (the first
// frames of a run have shorter steps, and the load's particle update takes the frame's step).
public class Starter : MonoBehaviour
{
    int m_Frames;

    void Update()
    {
        if (++m_Frames < 5)
            return;
        enabled = false;
        Application.LoadLevel(1);
    }
}

// Level 1's particles read back through ParticleEmitter.particles after a fixed number of frames of
// the level; the level is then loaded again once, and the same frame must show the same particles.
public class SparksProbe : MonoBehaviour
{
    static int s_Loads;
    int m_Frames;

    void Start()
    {
        ++s_Loads;
    }

    void Update()
    {
        if (++m_Frames != 20)
            return;
        Particle[] particles = GetComponent<ParticleEmitter>().particles;
        StringBuilder text = new StringBuilder();
        foreach (Particle p in particles)
            text.Append(Report.F(p.position.x)).Append(',').Append(Report.F(p.position.y)).Append(',')
                .Append(Report.F(p.position.z)).Append(',').Append(Report.F(p.color.a)).Append(';');
        Report.Log("load " + s_Loads + " count=" + particles.Length + " particles=" + text);
        if (s_Loads >= 2)
            return;
        // After the read-back: the checks draw from the particle generators too.
        CheckApi();
        Application.LoadLevel(1);
    }

    // The script-facing members on a separate emitter of the level.
    void CheckApi()
    {
        ParticleEmitter emitter = GameObject.Find("Api").GetComponent<ParticleEmitter>();
        emitter.minEnergy = -3.0f;
        emitter.minSize = -3.0f;
        emitter.angularVelocity = 45.0f;
        emitter.rndAngularVelocity = -2.0f;
        Report.Log("api minEnergy=" + Report.F(emitter.minEnergy) + " minSize=" + Report.F(emitter.minSize) +
                   " angularVelocity=" + Report.F(emitter.angularVelocity) +
                   " rndAngularVelocity=" + Report.F(emitter.rndAngularVelocity));

        emitter.Emit(-5);
        Report.Log("api negative count emits=" + emitter.particleCount);
        emitter.Emit(3);
        Report.Log("api count emits=" + emitter.particleCount);
        emitter.ClearParticles();
        emitter.Emit(new Vector3(1, 2, 3), Vector3.zero, 0.5f, 2.0f, new Color(2.0f, 0.5f, -1.0f, 1.0f), 90.0f, 0.0f);
        Particle[] one = emitter.particles;
        Report.Log("api single emit color=" + Report.F(one[0].color.r) + "," + Report.F(one[0].color.g) + "," +
                   Report.F(one[0].color.b) + " rotation=" + Report.F(one[0].rotation) +
                   " position=" + Report.F(one[0].position.z));

        Particle[] written = new Particle[3];
        for (int i = 0; i < 3; ++i)
        {
            written[i].energy = i == 1 ? 0.0f : 1.0f;
            written[i].startEnergy = 0.5f;
            written[i].position = new Vector3(i, 0, 0);
        }
        emitter.particles = written;
        Particle[] back = emitter.particles;
        Report.Log("api written kept=" + back.Length + " startEnergy=" + Report.F(back[0].startEnergy));
        emitter.particles = null;
        Report.Log("api null array leaves=" + emitter.particleCount);

        ParticleAnimator animator = emitter.GetComponent<ParticleAnimator>();
        try
        {
            animator.colorAnimation = new Color[4];
            Report.Log("api four colours accepted");
        }
        catch (Exception e)
        {
            Report.Log("api four colours raise " + e.GetType().Name + ":" + e.Message);
        }
        try
        {
            animator.colorAnimation = null;
        }
        catch (NullReferenceException)
        {
            Report.Log("api null colours raise NullReferenceException");
        }
        Color[] colours = animator.colorAnimation;
        Report.Log("api colours=" + colours.Length + " firstAlpha=" + Report.F(colours[0].a));
        animator.autodestruct = true;
        Report.Log("api autodestruct=" + animator.autodestruct + " force=" + Report.F(animator.force.y));

        ParticleRenderer renderer = emitter.GetComponent<ParticleRenderer>();
        renderer.uvAnimationXTile = 4;
        Report.Log("api animatedTextureCount=" + renderer.animatedTextureCount + " tiles=" + renderer.uvTiles.Length +
                   " widthCurve null=" + (renderer.widthCurve == null) +
                   " mode=" + renderer.particleRenderMode);
        renderer.animatedTextureCount = 2;
        Report.Log("api uvAnimationXTile=" + renderer.uvAnimationXTile);
    }
}

// Logs each "OnParticleCollision" with the name of the other game object.
public class CollisionLogger : MonoBehaviour
{
    static int s_Logged;

    void OnParticleCollision(GameObject other)
    {
        if (++s_Logged <= 4)
            Report.Log("collision " + gameObject.name + " other=" + other.name);
    }
}

// Reports when the one-shot burst's game object is gone.
public class BurstWatcher : MonoBehaviour
{
    GameObject m_Burst;
    int m_Frames;
    bool m_Reported;

    void Start() { m_Burst = GameObject.Find("Burst"); }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 2 && m_Burst != null)
            Report.Log("burst holds " + m_Burst.GetComponent<ParticleEmitter>().particleCount);
        if (!m_Reported && m_Burst == null)
        {
            m_Reported = true;
            Report.Log("burst destroyed at frame " + m_Frames);
        }
    }
}
}
