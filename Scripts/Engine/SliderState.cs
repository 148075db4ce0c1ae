namespace QueltEngine
{
// The drag of one slider-like control, kept per control ID.
internal class SliderState
{
    public float dragStartPos;
    public float dragStartValue;
    public bool isDragging;
}
}
