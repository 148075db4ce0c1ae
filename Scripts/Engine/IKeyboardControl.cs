namespace QueltEngine
{
// A control state object that wants to know when its control gains or loses keyboard focus.
public interface IKeyboardControl
{
    void KeyboardFocusLost();
    void KeyboardFocusGained();
}
}
