namespace QueltEngine
{
// What a finger did in this input frame.
public enum TouchPhase
{
    FingerPlaced = 0,
    FingerMoved = 1,
    FingerResting = 2,
    FingerLifted = 3,
    TouchCancelled = 4
}
}
