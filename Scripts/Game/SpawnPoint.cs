using QueltEngine;

// A marker a scene places; nothing reads it.
public class SpawnPoint : MonoBehaviour
{
}
