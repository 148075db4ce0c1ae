namespace QueltEngine
{
// The component classes' place in the managed class tree; their members come with their own API.
public partial class Component : Object
{
}

public partial class Behaviour : Component
{
}

public partial class MonoBehaviour : Behaviour
{
}

public partial class ScriptableObject : Object
{
}
}
