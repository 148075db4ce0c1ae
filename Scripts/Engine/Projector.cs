using System;

namespace QueltEngine
{
// Projects a material onto the geometry inside its frustum; its settings come from the generated
// members.
public sealed partial class Projector : Behaviour
{
    [Obsolete("Use orthographic")]
    public bool isOrthoGraphic { get { return orthographic; } set { orthographic = value; } }

    [Obsolete("Use orthographicSize")]
    public float orthoGraphicSize { get { return orthographicSize; } set { orthographicSize = value; } }
}
}
