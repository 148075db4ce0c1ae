namespace QueltEngineInternal
{
// A development aid of internal builds; this player refuses it.
public sealed partial class Reproduction
{
}
}
