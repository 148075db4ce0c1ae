using QueltEngine;

// A marker that says when it wakes.
public class AnimationTester : MonoBehaviour
{
    void Awake()
    {
        Debug.Log("Animation tester awake");
    }

    void Update()
    {
    }
}
