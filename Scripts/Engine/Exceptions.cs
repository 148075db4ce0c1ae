using System;
using System.Runtime.Serialization;

namespace QueltEngine
{
// The engine's exception classes. The engine raises QueltException for misuse that a script can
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

[Serializable]
public class MissingComponentException : SystemException
{
    const int kResult = unchecked((int)0x80004003);

    public MissingComponentException() : base(QueltException.kDefaultText) { HResult = kResult; }
    public MissingComponentException(string message) : base(message) { HResult = kResult; }
    public MissingComponentException(string message, Exception innerException) : base(message, innerException) { HResult = kResult; }
    protected MissingComponentException(SerializationInfo info, StreamingContext context) : base(info, context) {}
}

[Serializable]
public class UnassignedReferenceException : SystemException
{
    const int kResult = unchecked((int)0x80004003);

    public UnassignedReferenceException() : base(QueltException.kDefaultText) { HResult = kResult; }
    public UnassignedReferenceException(string message) : base(message) { HResult = kResult; }
    public UnassignedReferenceException(string message, Exception innerException) : base(message, innerException) { HResult = kResult; }
    protected UnassignedReferenceException(SerializationInfo info, StreamingContext context) : base(info, context) {}
}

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
