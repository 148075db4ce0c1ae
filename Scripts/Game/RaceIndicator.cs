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
        InvokeRepeating("UpdatePos", 0.0f, 0.03f);
    }

    public void GetRaceGates()
    {
        gates = new ArrayList(Object.FindObjectsOfType(typeof(RaceGate)));
        gates.Sort(new RaceGate.SortByGateOrderASC());
    }

    public void UpdatePos()
    {
        currentGate = RaceGate.gatesPassed;
        if (currentGate >= gates.Count)
        {
            Object finish = Object.Instantiate(finishPrefab, transform.position, transform.rotation);
            ((GameObject)finish).transform.localScale = new Vector3(2, 2, 2);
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
                transform.position = box.center + gate.transform.position + new Vector3(0, 9, 0);
            transform.rotation = rotation;
        }
        spinner.Rotate(new Vector3(0, 90, 0) * Time.deltaTime);
    }
}
