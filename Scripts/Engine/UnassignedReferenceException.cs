using System;
using System.Runtime.Serialization;

namespace QueltEngine
{
// Raised when a script uses a serialized reference field that was never assigned.
[Serializable]
public class UnassignedReferenceException : SystemException
{
    const int kResult = unchecked((int)0x80004003);

    public UnassignedReferenceException() : base(QueltException.kDefaultText) { HResult = kResult; }
    public UnassignedReferenceException(string message) : base(message) { HResult = kResult; }
    public UnassignedReferenceException(string message, Exception innerException) : base(message, innerException) { HResult = kResult; }
    protected UnassignedReferenceException(SerializationInfo info, StreamingContext context) : base(info, context) {}
}
}
