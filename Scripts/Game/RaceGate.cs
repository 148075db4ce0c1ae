using System.Collections;
using QueltEngine;

// A numbered gate of a race level, with the level-wide count of gates passed. The craft sends it
// `Check` when it enters the gate's trigger; only the next gate in order, crossed in its direction (or
// its alternate on the other axis), counts and turns green.
public class RaceGate : MonoBehaviour
{
    public int order = 0;
    public int direction = RaceDirection.Right;
    public int alternateDirection = 0;
    public float arrowAngle = 0.0f;
    public MeshRenderer[] meshRenderers;

    public static int gatesPassed = 0;

    // Orders gates by `order`, lowest first.
    public class SortByGateOrderASC : IComparer
    {
        public int Compare(object a, object b)
        {
            int first = ((RaceGate)a).order, second = ((RaceGate)b).order;
            if (first > second)
                return 1;
            if (first < second)
                return -1;
            return 0;
        }
    }

    // Every gate resets the count when it wakes, so each level starts at 0.
    void Awake()
    {
        gatesPassed = 0;
    }

    public void Check(PlovexPlayer craft)
    {
        Vector3 velocity = craft.rigidbody.velocity;
        int vertical = velocity.y > 0 ? RaceDirection.Up : RaceDirection.Down;
        int horizontal = velocity.x < 0 ? RaceDirection.Left : RaceDirection.Right;
        if (order != gatesPassed + 1)
            return;
        bool counts = false;
        if (direction == RaceDirection.Up || direction == RaceDirection.Down)
            counts = vertical == direction || (alternateDirection != 0 && alternateDirection == horizontal);
        else if (direction == RaceDirection.Right || direction == RaceDirection.Left)
            counts = horizontal == direction || (alternateDirection != 0 && alternateDirection == vertical);
        if (!counts)
            return;
        gatesPassed++;
        ChangeCheckedState();
    }

    public void ChangeCheckedState()
    {
        Component[] found = GetComponentsInChildren(typeof(MeshRenderer));
        meshRenderers = new MeshRenderer[found.Length];
        for (int i = 0; i < found.Length; i++)
        {
            meshRenderers[i] = (MeshRenderer)found[i];
            meshRenderers[i].material.color = new Color(0, 1, 0, 1);
        }
    }

    public BoxCollider GetColliderPos()
    {
        return (BoxCollider)GetComponent(typeof(BoxCollider));
    }

    public static bool RaceCompleted(int count)
    {
        return gatesPassed == count;
    }

    public static int GetGatesPassed()
    {
        return gatesPassed;
    }

    public static IComparer SortByOrder()
    {
        return new SortByGateOrderASC();
    }
}
