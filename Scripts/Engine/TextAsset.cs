namespace QueltEngine
{
// Text read from the data files; scripts read it as a string (up to its first NUL) or as every byte.
public partial class TextAsset : Object
{
    public override string ToString()
    {
        return text;
    }
}
}
