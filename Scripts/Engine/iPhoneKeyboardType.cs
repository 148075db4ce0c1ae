namespace QueltEngine
{
// The layouts an on-screen keyboard can open with (iPhoneKeyboard.Open).
public enum iPhoneKeyboardType
{
    Default = 0,
    AsciiOnly = 1,
    NumbersAndSigns = 2,
    WebAddress = 3,
    Digits = 4,
    PhoneNumber = 5,
    NameAndPhoneNumber = 6,
    Email = 7
}
}
