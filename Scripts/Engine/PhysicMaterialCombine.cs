namespace QueltEngine
{
// How the values of two touching materials combine.
public enum PhysicMaterialCombine
{
    Average = 0,
    Minimum = 1,
    Multiply = 2,
    Maximum = 3
}
}
