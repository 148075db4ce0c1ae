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
        // Without its body the craft cannot fly, and without the level there is no goal, display or end.
        if (rigidbody == null)
            MissingParts.LevelCannotBePlayed(name + "'s Rigidbody");
        if (levelAttributes == null)
        {
            levelAttributes = (LevelAttributes2D)Object.FindObjectOfType(typeof(LevelAttributes2D));
            if (levelAttributes != null)
                levelAttributes.player = this;
            else
                MissingParts.LevelCannotBePlayed("LevelAttributes2D");
            fuel = StartFuel;
        }
        if (spawnPoint == null)
        {
            GameObject spawn = GameObject.FindWithTag(Tags.Spawn);
            if (spawn != null)
                spawnPoint = spawn.transform;
            else
                MissingParts.Report("spawn point", name);
        }
        // The pilot's animation is a child's, unless the craft carries one of its own.
        if (GetComponent(typeof(Animation)) == null)
        {
            pilotAnimation = (Animation)GetComponentInChildren(typeof(Animation));
            if (pilotAnimation == null)
                MissingParts.Report("pilot's Animation", name);
            else
            {
                FindPilotClips();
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
                PlayPilot(IdleAnimation);
            }
        }
        else if (pilotAnimation != null)
            FindPilotClips();
        pilot = GameObject.FindWithTag(Tags.Pilot);
        if (pilot == null)
            MissingParts.Report("pilot", name);
        emitters = FindEmitters();
        Reset();
        Spawn();
    }

    void Start()
    {
        parked = true;
        CheckWhereItStands();
    }

    // The launch platform the craft takes off from and the pad it lands on, once every object is awake:
    // without the platform's collider the craft falls through it at every start, and without the pad's
    // script or collider no landing is judged (the pad checks its collider itself).
    void CheckWhereItStands()
    {
        foreach (GameObject launch in GameObject.FindGameObjectsWithTag(Tags.Launch))
            if (launch.collider == null)
                MissingParts.LevelCannotBePlayed(launch.name + "'s Collider");
        GameObject pad = GameObject.Find(LandingPad.kObjectName);
        if (pad != null && pad.GetComponent(typeof(LandingPad)) == null)
            MissingParts.LevelCannotBePlayed(pad.name + "'s LandingPad");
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
        // A child whose transform could not be read leaves an empty place in the list; one whose game
        // object could not be read leaves its transform without one.
        if (node == null)
            return;
        GameObject owner = node.gameObject;
        if (owner == null)
            MissingParts.Report("a child object of " + name, name);
        // Only an object that holds one is asked for all of its own.
        else if (owner.active && owner.GetComponent(typeof(ParticleEmitter)) != null)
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

    // ---- what the craft needs of its scene: each part the data lost is reported once and left out ----

    bool HasLevel()
    {
        return levelAttributes != null;
    }

    float StartFuel
    {
        get { return HasLevel() ? levelAttributes.startFuel : LevelAttributes2D.kDefaultStartFuel; }
    }

    int Goal
    {
        get { return HasLevel() ? levelAttributes.goalType : GoalTypes.Land; }
    }

    void ShowMessage(int n)
    {
        if (HasLevel())
            levelAttributes.ShowMessage(n);
    }

    // The craft's own components, null (reported once) when the data lost them; the level is left
    // without the body.
    AudioSource Sound()
    {
        AudioSource source = audio;
        if (source == null)
            MissingParts.ReportComponent(this, "AudioSource");
        return source;
    }

    Rigidbody Body()
    {
        Rigidbody body = rigidbody;
        if (body == null)
            MissingParts.LevelCannotBePlayed(name + "'s Rigidbody");
        return body;
    }

    GameController Controller()
    {
        GameController controller = HasLevel() ? levelAttributes.gameController : null;
        if (HasLevel() && controller == null)
            MissingParts.Report("GameController", name);
        return controller;
    }

    // The pilot's clips its animation holds; the others were lost with their data and are named once.
    void FindPilotClips()
    {
        string lost = "";
        foreach (string clip in new string[] { IdleAnimation, WalkAnimation, HoverAnimation, ThrustAnimation,
                                               WaveAnimation })
        {
            if (pilotAnimation[clip] != null)
                m_PilotClips.Add(clip);
            else
                lost += (lost == "" ? "" : ", ") + clip;
        }
        if (lost != "")
            MissingParts.Report("pilot's animation clips " + lost, name);
    }

    readonly List<string> m_PilotClips = new List<string>();

    bool HasPilotClip(string clip)
    {
        return pilotAnimation != null && m_PilotClips.Contains(clip);
    }

    void PlayPilot(string clip)
    {
        if (HasPilotClip(clip))
            pilotAnimation.Play(clip);
    }

    void StopPilot(string clip)
    {
        if (HasPilotClip(clip))
            pilotAnimation.Stop(clip);
    }

    void SpawnFrom(GameObject prefab, string what, Vector3 position)
    {
        if (prefab == null)
            MissingParts.ReportComponent(this, what);
        else
            Object.Instantiate(prefab, position, Quaternion.identity);
    }

    public void Spawn()
    {
        parked = true;
        fuel = StartFuel;
        impactKill = false;
        fallSoundStarted = false;
        engineStarted = false;
        fallStartTime = -1.0f;
        landedAtFinish = false;
        ammo = HasLevel() ? levelAttributes.ammo : 0;
        Settings.playerDead = false;
        AudioSource source = Sound();
        if (source != null)
            source.Stop();
        if (spawnPoint != null)
        {
            transform.position = spawnPoint.position;
            transform.rotation = spawnPoint.rotation;
        }
        gameObject.active = true;
        Rigidbody body = Body();
        if (body != null)
            body.velocity = Vector3.zero;
    }

    void TurnPilot(Quaternion target, float factor)
    {
        if (pilot == null)
            return;
        pilot.transform.rotation = Quaternion.Slerp(pilot.transform.rotation, target, factor);
    }

    void Update()
    {
        if (landedAtFinish)
            impactKill = false;
        if (impactKill)
            StartCoroutine("DieFromContact");
        float dt = Time.deltaTime;
        // Without its body the craft cannot fly: it stays where it is.
        Rigidbody body = Body();
        if (body == null)
            return;
        if (parked || (HasLevel() && levelAttributes.IsPaused()))
        {
            body.rotation = Quaternion.identity;
            TurnPilot(Quaternion.Euler(0, -90, 0), dt * turnRate / 2);
            CheckHeight();
            return;
        }

        float tilt = Input.acceleration.y * tiltGain;
        float thrust = 0.0f;
        GameController controller = Controller();
        // The touches one by one: the table holds still within a frame, and Input.touches would answer
        // a new array every frame.
        int touchCount = Input.touchCount;
        if (touchCount == 3)
        {
            if (HasLevel())
                levelAttributes.Pause();
        }
        else if (touchCount == 0)
        {
            if (controller != null)
            {
                controller.firePressed = false;
                controller.thrustPressed = false;
            }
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
                    if (controller != null)
                        controller.thrustPressed = true;
                    StopWalking();
                }
                else if (touch.phase == TouchPhase.FingerPlaced &&
                         (Goal == GoalTypes.DestroyTargets || Goal == GoalTypes.RescueVictims))
                {
                    Shoot();
                    if (controller != null)
                        controller.firePressed = true;
                }
            }
        }

        if (!walking)
        {
            RotateInnerCharacter(tilt);
            transform.rotation = Quaternion.Slerp(transform.rotation, Quaternion.Euler(0, 0, tilt), dt * turnRate);
            body.drag = thrustSettings.ComputeDrag(thrust, body.velocity);
            body.angularDrag = turnSettings.ComputeDrag(tilt, body.angularVelocity);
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

        AudioSource source = Sound();
        if (thrust > 0.0f)
        {
            if (source != null)
            {
                source.volume = engineVolume;
                if (!engineStarted && !source.isPlaying && Settings.GetAudio() > 0)
                {
                    PlayOnce(source, engineStartSound);
                    engineStarted = true;
                }
                else if (!source.isPlaying && Settings.GetAudio() > 0)
                {
                    PlayOnce(source, engineLoopSound);
                    source.pitch = fuel / StartFuel + 0.4f;
                }
            }
            fuel -= (HasLevel() ? levelAttributes.fuelBurnRate : LevelAttributes2D.kDefaultFuelBurnRate) * dt;
            ToggleEmmiters(true);
            StopPilot(HoverAnimation);
            if (HasPilotClip(ThrustAnimation))
                pilotAnimation.Blend(ThrustAnimation);
        }
        else
        {
            if (source != null)
                source.volume -= engineVolume * dt;
            ToggleEmmiters(false);
            if (!walking)
                PlayPilot(HoverAnimation);
        }

        body.AddRelativeForce(thrustDirection * thrust * dt, ForceMode.VelocityChange);
        CheckHeight();
    }

    // On the source's own channel, so that isPlaying tells when it has ended.
    void PlayOnce(AudioSource source, AudioClip clip)
    {
        source.clip = clip;
        source.loop = false;
        source.Play();
    }

    void Walk(float tilt, float dt)
    {
        if (Mathf.Abs(tilt) < 7.0f)
        {
            StopPilot(WalkAnimation);
            return;
        }
        PlayPilot(WalkAnimation);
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
            ShowMessage(6);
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
            ShowMessage(11);
            return;
        }
        bool bombs = Goal == GoalTypes.DestroyTargets;
        SpawnFrom(bombs ? bombPrefab : bulletPrefab, bombs ? "bomb prefab" : "bullet prefab",
                  transform.position + new Vector3(0, -1.5f, 0));
        ammo--;
    }

    public void StartWalking()
    {
        if (walking)
            return;
        walking = true;
        Rigidbody body = Body();
        if (body != null)
            body.freezeRotation = true;
        PlayPilot(WalkAnimation);
    }

    public void StopWalking()
    {
        if (!walking)
            return;
        walking = false;
        Rigidbody body = Body();
        if (body != null)
            body.freezeRotation = false;
        StopPilot(WalkAnimation);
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
        ShowMessage(10);
        if (fallStartTime < 0.0f)
            fallStartTime = Time.time;
        AudioSource source = Sound();
        bool hasSound = HasFallSound() && source != null;
        if (!fallSoundStarted && Settings.GetAudio() > 0)
        {
            ToggleEmmiters(false);
            if (source != null)
            {
                source.Stop();
                source.pitch = 1.0f;
            }
            if (hasSound)
            {
                source.clip = fallSound;
                source.Play();
            }
            fallSoundStarted = true;
        }
        float elapsed = Time.time - fallStartTime;
        float progress = hasSound ? Mathf.Max(GetAudioDurationAsPercent(source, fallSound), elapsed / fallSound.length)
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
        ShowMessage(9);
        if (!Settings.playerDead)
        {
            iPhoneUtils.Vibrate();
            if (causeOfDeath == CausesOfDeath.None)
                causeOfDeath = CausesOfDeath.Crashed;
            Settings.playerDead = true;
            impactKill = true;
            SpawnFrom(explosionPrefab, "explosion prefab", transform.position);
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
        PlayPilot(IdleAnimation);
        ToggleEmmiters(false);
        parked = true;
        landedAtFinish = true;
        impactKill = false;
        // Held where it stands for the end delay.
        Rigidbody body = Body();
        if (body == null)
            return;
        body.velocity = Vector3.zero;
        body.angularVelocity = Vector3.zero;
        body.isKinematic = true;
    }

    public void OnDeath()
    {
        if (causeOfDeath == CausesOfDeath.None)
            causeOfDeath = CausesOfDeath.Other;
        GC.Collect();
        Application.LoadLevel(Scenes.Death);
    }

    // Where the contact is, seen from the craft; none (no offset) without the craft's collider.
    Vector3 ContactOffset(Collision collision)
    {
        Collider own = collider;
        if (own == null)
        {
            MissingParts.ReportComponent(this, "Collider");
            return Vector3.zero;
        }
        return own.ClosestPointOnBounds(collision.transform.position) - transform.position;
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
            PlayPilot(IdleAnimation);
            if (HasLevel())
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
