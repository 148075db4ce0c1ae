using QueltEngine;

// A person to rescue on a rescue level; the level counts them into its goal.
public class Victim : MonoBehaviour
{
}
