using QueltEngine;

// A target of a bomb level; the level counts them into its goal.
public class BombTarget : MonoBehaviour
{
}
