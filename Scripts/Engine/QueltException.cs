using System;
using System.Runtime.Serialization;

namespace QueltEngine
{
// The engine's own exception. The engine raises QueltException for misuse that a script can
// correct; it creates it without arguments and then sets its message.
[Serializable]
public class QueltException : SystemException
{
    const int kResult = unchecked((int)0x80004003);
    internal const string kDefaultText = "A Quelt Runtime error occurred!";

    public QueltException() : base(kDefaultText) { HResult = kResult; }
    public QueltException(string message) : base(message) { HResult = kResult; }
    public QueltException(string message, Exception innerException) : base(message, innerException) { HResult = kResult; }
    protected QueltException(SerializationInfo info, StreamingContext context) : base(info, context) {}
}
}
