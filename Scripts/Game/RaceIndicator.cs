using System.Collections;
using QueltEngine;

// The arrow that hangs at the next gate of a race, pointing the way to cross it; when the race is
// complete it gives way to the finish object.
public class RaceIndicator : MonoBehaviour
{
    // The spinning child of the indicator and the optional marker child of a gate, by name.
    public const string SpinnerName = "Spinner";
    public const string MarkerName = "Marker";

    public ArrayList gates;
    public Transform spinner;
    public Object finishPrefab;
    public int currentGate = 0;

    void Awake()
    {
        GetRaceGates();
        spinner = transform.Find(SpinnerName);
        if (spinner == null)
            MissingParts.Report(name + "'s " + SpinnerName, name);
        if (finishPrefab == null)
            MissingParts.ReportComponent(this, "finish prefab");
        InvokeRepeating("UpdatePos", 0.0f, 0.03f);
    }

    // Once every gate is awake.
    void Start()
    {
        CheckRace();
    }

    // What the race needs that no gate can name once its data is lost: every gate's script, every gate
    // (their numbers run 1, 2, ... without a gap) and every gate's trigger, without which the craft
    // never crosses it. A race cannot be won without any of them: the level is left. The final level's
    // pad asks for no gates, so its race is flown without them. A gate lost with its script leaves a gap
    // of its own, named once by its object.
    void CheckRace()
    {
        ArrayList lost = new ArrayList();
        foreach (GameObject tagged in GameObject.FindGameObjectsWithTag(Tags.Gate))
            if (tagged.GetComponent(typeof(RaceGate)) == null)
                lost.Add(tagged.name + "'s RaceGate");
        if (lost.Count == 0)
        {
            int next = 1;
            foreach (RaceGate gate in gates)
            {
                for (; next < gate.order; next++)
                    lost.Add("race gate " + next);
                next = Mathf.Max(next, gate.order + 1);
            }
        }
        foreach (RaceGate gate in gates)
            if (gate.collider == null)
                lost.Add(gate.name + "'s Collider");
        LevelAttributes2D level = LevelAttributes2D.GetInstance();
        bool race = level != null && level.goalType == GoalTypes.Race;
        foreach (string part in lost)
        {
            if (race)
                MissingParts.LevelCannotBePlayed(part);
            else
                MissingParts.Report(part, name);
        }
    }

    // The gates in order; a gate that lost both its marker and its box is stood at by its own place.
    public void GetRaceGates()
    {
        gates = new ArrayList(Object.FindObjectsOfType(typeof(RaceGate)));
        gates.Sort(new RaceGate.SortByGateOrderASC());
        foreach (RaceGate gate in gates)
            if (gate.transform.Find(MarkerName) == null && gate.GetColliderPos() == null)
                MissingParts.ReportComponent(gate, "BoxCollider");
    }

    public void UpdatePos()
    {
        currentGate = RaceGate.gatesPassed;
        if (currentGate >= gates.Count)
        {
            if (finishPrefab != null)
            {
                Object finish = Object.Instantiate(finishPrefab, transform.position, transform.rotation);
                ((GameObject)finish).transform.localScale = new Vector3(2, 2, 2);
            }
            Destroy(gameObject);
        }
        else
        {
            RaceGate gate = (RaceGate)gates[currentGate];
            BoxCollider box = gate.GetColliderPos();
            Transform marker = gate.transform.Find(MarkerName);
            Quaternion rotation;
            if (gate.arrowAngle != 0)
                rotation = Quaternion.Euler(0, 0, gate.arrowAngle);
            else if (gate.direction == RaceDirection.Up)
                rotation = Quaternion.Euler(0, 0, 90);
            else if (gate.direction == RaceDirection.Down)
                rotation = Quaternion.Euler(0, 0, 270);
            else if (gate.direction == RaceDirection.Left)
                rotation = Quaternion.Euler(0, 0, 180);
            else
                rotation = Quaternion.identity;
            if (marker != null)
                transform.position = marker.position;
            else
                transform.position = (box != null ? box.center : Vector3.zero) + gate.transform.position +
                                     new Vector3(0, 9, 0);
            transform.rotation = rotation;
        }
        if (spinner != null)
            spinner.Rotate(new Vector3(0, 90, 0) * Time.deltaTime);
    }
}
