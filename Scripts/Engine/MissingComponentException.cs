using System;
using System.Runtime.Serialization;

namespace QueltEngine
{
// Raised when a script asks for a component that its game object does not have.
[Serializable]
public class MissingComponentException : SystemException
{
    const int kResult = unchecked((int)0x80004003);

    public MissingComponentException() : base(QueltException.kDefaultText) { HResult = kResult; }
    public MissingComponentException(string message) : base(message) { HResult = kResult; }
    public MissingComponentException(string message, Exception innerException) : base(message, innerException) { HResult = kResult; }
    protected MissingComponentException(SerializationInfo info, StreamingContext context) : base(info, context) {}
}
}
