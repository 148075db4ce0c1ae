using System;
using System.Runtime.Serialization;

namespace QueltEngine
{
// Raised when a script uses a reference to an engine object that was destroyed.
[Serializable]
public class MissingReferenceException : SystemException
{
    const int kResult = unchecked((int)0x80004003);

    public MissingReferenceException() : base(QueltException.kDefaultText) { HResult = kResult; }
    public MissingReferenceException(string message) : base(message) { HResult = kResult; }
    public MissingReferenceException(string message, Exception innerException) : base(message, innerException) { HResult = kResult; }
    protected MissingReferenceException(SerializationInfo info, StreamingContext context) : base(info, context) {}
}
}
