namespace QueltEngine
{
// A key of the input manager's key table (codes 0..529, mouse button n = 323 + n). Scripts pass the
// codes; the table's names are what Input.GetKey(string) takes.
public enum KeyCode
{
    None = 0
}
}
