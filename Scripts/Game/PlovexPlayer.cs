using System;
using System.Collections;
using System.Collections.Generic;
using QueltEngine;
using Object = QueltEngine.Object;
using Random = QueltEngine.Random;

// Drag and power of one kind of movement.
[Serializable]
public class MovementSettings
{
    public float speedThreshold;
    public float power;
    public float reversePower;
    public float idleDrag;
    public float fastDrag;
    public float slowDrag;

    public float ComputeDrag(float input, Vector3 velocity)
    {
        if (Mathf.Abs(input) <= 0.01f)
            return idleDrag;
        return velocity.magnitude <= speedThreshold ? slowDrag : fastDrag;
    }
}

// The player's craft, seen from the side: tilting the device steers it, a finger on the right half of
// the screen drives its engine, a tap on the left half drops a bomb or fires on bomb and rescue levels.
// It burns fuel while thrusting, walks when it stands on the ground and the device leans far enough,
// falls to its death with an empty tank and crashes on a hard contact.
public class PlovexPlayer : MonoBehaviour
{
    public MovementSettings thrustSettings;
    public MovementSettings turnSettings;
    public Transform spawnPoint;
    public GameObject explosionPrefab;
    public GameObject bombPrefab;
    public GameObject bulletPrefab;
    public AudioClip engineStartSound;
    public AudioClip engineLoopSound;
    public AudioClip fallSound;
    public LevelAttributes2D levelAttributes;
    public GameObject pilot;
    public Animation pilotAnimation;
    public ParticleEmitter[] emitters;
    public Vector3 thrustDirection = new Vector3(0, 1, 0);
    public float engineVolume = 1.0f;
    public int ammo;
    public bool engineStarted = false;
    public bool parked = true;
    public bool fallSoundStarted = false;
    public float fallDeathStart = 0.2f;
    public float fallDeathEnd = 0.4f;
    public float turnRate = 5.0f;
    public float tiltGain = 220.0f;
    public bool walking = false;
    public bool impactKill = false;
    public float pilotAngleLimit = 5.0f;
    public float walkSpeed = 8.0f;
    public bool emittersOn = true;
    public int descentLimit = 14;
    public SpecialEffects specialEffects;

    public static int causeOfDeath;
    public static float fuel;

    // The pilot's clips.
    public const string IdleAnimation = "idle";
    public const string WalkAnimation = "walk";
    public const string HoverAnimation = "hover";
    public const string ThrustAnimation = "thrust";
    public const string WaveAnimation = "wave"; // looping at a faster pace

    // A fall without a fall sound lasts as long as the game's own fall sound.
    public const float kSilentFallSeconds = 5.0f;

    float fallStartTime = -1.0f; // scaled time the fall began; -1: not falling
    // Set once the landing pad has accepted and stored the landing: from then on nothing turns the run
    // into a crash (the craft could otherwise slide off the pad into the terrain during the end delay
    // and die after its statistics were stored).
    bool landedAtFinish = false;

    void Awake()
    {
        causeOfDeath = CausesOfDeath.None;
        if (levelAttributes == null)
        {
            levelAttributes = (LevelAttributes2D)Object.FindObjectOfType(typeof(LevelAttributes2D));
            levelAttributes.player = this;
            fuel = levelAttributes.startFuel;
        }
        if (spawnPoint == null)
            spawnPoint = GameObject.FindWithTag(Tags.Spawn).transform;
        if (GetComponent(typeof(Animation)) == null)
        {
            pilotAnimation = (Animation)GetComponentInChildren(typeof(Animation));
            foreach (AnimationState state in pilotAnimation)
            {
                if (state.name == WaveAnimation)
                {
                    state.speed = 6.0f;
                    state.wrapMode = WrapMode.Loop;
                }
                else
                    state.speed = 4.0f;
            }
            pilotAnimation.Play(IdleAnimation);
        }
        pilot = GameObject.FindWithTag(Tags.Pilot);
        emitters = FindEmitters();
        Reset();
        Spawn();
    }

    void Start()
    {
        parked = true;
    }

    // The engine flames: the particle emitters of the craft and its children, fetched afresh in the
    // order GetComponentsInChildren gives (parents before children, an inactive object's own left out),
    // into the kept array while their number holds: the craft fetches them at every switch of its
    // flames, and GetComponentsInChildren answers new arrays for every object it visits.
    ParticleEmitter[] FindEmitters()
    {
        m_FoundEmitters.Clear();
        CollectEmitters(transform);
        ParticleEmitter[] result = emitters != null && emitters.Length == m_FoundEmitters.Count
                                       ? emitters
                                       : new ParticleEmitter[m_FoundEmitters.Count];
        m_FoundEmitters.CopyTo(result);
        return result;
    }

    void CollectEmitters(Transform node)
    {
        GameObject owner = node.gameObject;
        // Only an object that holds one is asked for all of its own.
        if (owner.active && owner.GetComponent(typeof(ParticleEmitter)) != null)
            foreach (Component found in owner.GetComponents(typeof(ParticleEmitter)))
                m_FoundEmitters.Add((ParticleEmitter)found);
        for (int i = 0; i < node.childCount; i++)
            CollectEmitters(node.GetChild(i));
    }

    readonly List<ParticleEmitter> m_FoundEmitters = new List<ParticleEmitter>();

    public void ToggleEmmiters(bool on)
    {
        if (emittersOn == on)
            return;
        emitters = FindEmitters();
        foreach (ParticleEmitter emitter in emitters)
            emitter.emit = on;
        emittersOn = on;
    }

    public void Reset()
    {
        ToggleEmmiters(false);
        thrustSettings = new MovementSettings {
            speedThreshold = 9.0f, power = 50.0f, reversePower = 0.0f, idleDrag = 0.2f, fastDrag = 15.0f, slowDrag = 0.01f
        };
        turnSettings = new MovementSettings {
            speedThreshold = 2.0f, power = 50.0f, reversePower = 50.0f, idleDrag = 15.0f, fastDrag = 3.0f, slowDrag = 0.1f
        };
        thrustDirection = new Vector3(0, 1, 0);
    }

    public void Spawn()
    {
        parked = true;
        fuel = levelAttributes.startFuel;
        impactKill = false;
        fallSoundStarted = false;
        engineStarted = false;
        fallStartTime = -1.0f;
        landedAtFinish = false;
        ammo = levelAttributes.ammo;
        Settings.playerDead = false;
        audio.Stop();
        transform.position = spawnPoint.position;
        transform.rotation = spawnPoint.rotation;
        rigidbody.gameObject.active = true;
        rigidbody.velocity = Vector3.zero;
    }

    void TurnPilot(Quaternion target, float factor)
    {
        pilot.transform.rotation = Quaternion.Slerp(pilot.transform.rotation, target, factor);
    }

    void Update()
    {
        if (landedAtFinish)
            impactKill = false;
        if (impactKill)
            StartCoroutine("DieFromContact");
        float dt = Time.deltaTime;
        if (parked || levelAttributes.IsPaused())
        {
            rigidbody.rotation = Quaternion.identity;
            TurnPilot(Quaternion.Euler(0, -90, 0), dt * turnRate / 2);
            CheckHeight();
            return;
        }

        float tilt = Input.acceleration.y * tiltGain;
        float thrust = 0.0f;
        GameController controller = levelAttributes.gameController;
        // The touches one by one: the table holds still within a frame, and Input.touches would answer
        // a new array every frame.
        int touchCount = Input.touchCount;
        if (touchCount == 3)
            levelAttributes.Pause();
        else if (touchCount == 0)
        {
            controller.firePressed = false;
            controller.thrustPressed = false;
        }
        else
        {
            float half = Screen.width / 2.0f;
            for (int i = 0; i < touchCount; i++)
            {
                Touch touch = Input.GetTouch(i);
                if (touch.position.x >= half)
                {
                    thrust = 1.0f;
                    controller.thrustPressed = true;
                    StopWalking();
                }
                else if (touch.phase == TouchPhase.FingerPlaced &&
                         (levelAttributes.goalType == GoalTypes.DestroyTargets ||
                          levelAttributes.goalType == GoalTypes.RescueVictims))
                {
                    Shoot();
                    controller.firePressed = true;
                }
            }
        }

        if (!walking)
        {
            RotateInnerCharacter(tilt);
            transform.rotation = Quaternion.Slerp(transform.rotation, Quaternion.Euler(0, 0, tilt), dt * turnRate);
            rigidbody.drag = thrustSettings.ComputeDrag(thrust, rigidbody.velocity);
            rigidbody.angularDrag = turnSettings.ComputeDrag(tilt, rigidbody.angularVelocity);
            thrust *= thrust > 0.0f ? thrustSettings.power : thrustSettings.reversePower;
        }
        else
            Walk(tilt, dt);

        if (fuel <= 0.0f)
        {
            DieFromHeight();
            CheckHeight();
            return;
        }

        if (thrust > 0.0f)
        {
            audio.volume = engineVolume;
            if (!engineStarted && !audio.isPlaying && Settings.GetAudio() > 0)
            {
                PlayOnce(engineStartSound);
                engineStarted = true;
            }
            else if (!audio.isPlaying && Settings.GetAudio() > 0)
            {
                PlayOnce(engineLoopSound);
                audio.pitch = fuel / levelAttributes.startFuel + 0.4f;
            }
            fuel -= levelAttributes.fuelBurnRate * dt;
            ToggleEmmiters(true);
            pilotAnimation.Stop(HoverAnimation);
            pilotAnimation.Blend(ThrustAnimation);
        }
        else
        {
            audio.volume -= engineVolume * dt;
            ToggleEmmiters(false);
            if (!walking)
                pilotAnimation.Play(HoverAnimation);
        }

        rigidbody.AddRelativeForce(thrustDirection * thrust * dt, ForceMode.VelocityChange);
        CheckHeight();
    }

    // On the source's own channel, so that isPlaying tells when it has ended.
    void PlayOnce(AudioClip clip)
    {
        audio.clip = clip;
        audio.loop = false;
        audio.Play();
    }

    void Walk(float tilt, float dt)
    {
        if (Mathf.Abs(tilt) < 7.0f)
        {
            pilotAnimation.Stop(WalkAnimation);
            return;
        }
        pilotAnimation.Play(WalkAnimation);
        float L = pilotAngleLimit;
        float factor = dt * turnRate / 2;
        if (tilt < L)
        {
            transform.position += new Vector3(walkSpeed * dt, 0, 0);
            TurnPilot(Quaternion.Euler(0, 180, 10), factor);
        }
        else if (tilt > L)
        {
            transform.position -= new Vector3(walkSpeed * dt, 0, 0);
            TurnPilot(Quaternion.Euler(0, 0, 10), factor);
        }
        else
            TurnPilot(Quaternion.Euler(0, 0, 12), factor);
    }

    // Not once the craft has crashed or its fall is fatal: the warning came later in the frame than the
    // crash's and the empty tank's messages and replaced them whenever the craft died low.
    void CheckHeight()
    {
        if (transform.position.y <= 5.0f && !Settings.playerDead)
            levelAttributes.ShowMessage(6);
    }

    public void RotateInnerCharacter(float tilt)
    {
        float L = pilotAngleLimit;
        Quaternion target;
        if (tilt > L)
            target = Quaternion.Euler(0, 0, tilt);
        else if (tilt < -L)
            target = Quaternion.Euler(0, 180, -tilt);
        else
            target = Quaternion.Euler(0, ((tilt + L) / (2 * L)) * 180 - 180, tilt);
        TurnPilot(target, Time.deltaTime * turnRate / 2);
    }

    public void Shoot()
    {
        if (ammo < 1)
        {
            levelAttributes.ShowMessage(11);
            return;
        }
        GameObject prefab = levelAttributes.goalType == GoalTypes.DestroyTargets ? bombPrefab : bulletPrefab;
        Object.Instantiate(prefab, transform.position + new Vector3(0, -1.5f, 0), Quaternion.identity);
        ammo--;
    }

    public void StartWalking()
    {
        if (walking)
            return;
        walking = true;
        rigidbody.freezeRotation = true;
        pilotAnimation.Play(WalkAnimation);
    }

    public void StopWalking()
    {
        if (!walking)
            return;
        walking = false;
        rigidbody.freezeRotation = false;
        pilotAnimation.Stop(WalkAnimation);
    }

    public float GetAudioDurationAsPercent(AudioSource source, AudioClip clip)
    {
        return source.time / clip.length;
    }

    // Whether the craft has a fall sound to time its fall by (a clip without samples cannot).
    bool HasFallSound()
    {
        return fallSound != null && fallSound.length > 0.0f;
    }

    // Called every frame while the tank is empty. The fall's progress is the larger of the fall sound's
    // and the scaled time since the fall began over the sound's length, so a fall ends with sound off;
    // without a fall sound it is the time over kSilentFallSeconds.
    public void DieFromHeight()
    {
        fuel = 0.0f;
        levelAttributes.ShowMessage(10);
        if (fallStartTime < 0.0f)
            fallStartTime = Time.time;
        bool hasSound = HasFallSound();
        if (!fallSoundStarted && Settings.GetAudio() > 0)
        {
            ToggleEmmiters(false);
            audio.Stop();
            audio.pitch = 1.0f;
            if (hasSound)
            {
                audio.clip = fallSound;
                audio.Play();
            }
            fallSoundStarted = true;
        }
        float elapsed = Time.time - fallStartTime;
        float progress = hasSound ? Mathf.Max(GetAudioDurationAsPercent(audio, fallSound), elapsed / fallSound.length)
                                  : elapsed / kSilentFallSeconds;
        Physics.gravity = new Vector3(0, -20, 0);
        causeOfDeath = CausesOfDeath.FuelRanOut;
        if (progress > fallDeathStart && progress < fallDeathEnd)
            Settings.playerDead = true;
        else if (progress > fallDeathEnd)
            OnDeath();
    }

    public IEnumerator DieFromContact()
    {
        levelAttributes.ShowMessage(9);
        if (!Settings.playerDead)
        {
            iPhoneUtils.Vibrate();
            if (causeOfDeath == CausesOfDeath.None)
                causeOfDeath = CausesOfDeath.Crashed;
            Settings.playerDead = true;
            impactKill = true;
            Object.Instantiate(explosionPrefab, transform.position, Quaternion.identity);
            transform.position = new Vector3(-5000, transform.position.y, 0);
        }
        yield return new WaitForSeconds(1.0f);
        OnDeath();
    }

    public void KillFromInpact()
    {
        impactKill = true;
    }

    public void LandedAtFinish()
    {
        pilotAnimation.Play(IdleAnimation);
        ToggleEmmiters(false);
        parked = true;
        landedAtFinish = true;
        impactKill = false;
        // Held where it stands for the end delay.
        rigidbody.velocity = Vector3.zero;
        rigidbody.angularVelocity = Vector3.zero;
        rigidbody.isKinematic = true;
    }

    public void OnDeath()
    {
        if (causeOfDeath == CausesOfDeath.None)
            causeOfDeath = CausesOfDeath.Other;
        GC.Collect();
        Application.LoadLevel(Scenes.Death);
    }

    Vector3 ContactOffset(Collision collision)
    {
        return collider.ClosestPointOnBounds(collision.transform.position) - transform.position;
    }

    void OnCollisionEnter(Collision collision)
    {
        GameObject other = collision.gameObject;
        Debug.Log("Craft touched " + other.tag);
        if (other.CompareTag(Tags.Crash) && landedAtFinish)
            Debug.Log("Craft touched the terrain after its landing was stored; no crash");
        else if (other.CompareTag(Tags.Crash))
        {
            Debug.Log("Craft crashed");
            impactKill = true;
        }
        else if (other.CompareTag(Tags.Debris))
            Destroy(other);
        else if (other.CompareTag(Tags.Launch) && parked)
        {
            parked = false;
            pilotAnimation.Play(IdleAnimation);
            levelAttributes.StartTimer();
        }
        else if (ContactOffset(collision).y < -1.4f && Mathf.Abs(transform.rotation.z) <= 0.2f)
        {
            StartWalking();
            Debug.Log("Craft walks");
        }
    }

    void OnCollisionStay(Collision collision)
    {
        if (ContactOffset(collision).y < -1.4f)
            StartWalking();
    }

    // Takes no collision: the engine then builds none for the message.
    void OnCollisionExit()
    {
        StopWalking();
    }

    void OnTriggerEnter(Collider other)
    {
        if (!other.CompareTag(Tags.Gate))
            return;
        Debug.Log("Craft passes a gate");
        other.gameObject.SendMessage("Check", this);
    }
}
