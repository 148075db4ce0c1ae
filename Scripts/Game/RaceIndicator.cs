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
