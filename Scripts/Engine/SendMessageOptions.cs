using System;

namespace QueltEngine
{
// Whether a message must find a receiver; the engine accepts the value and does not act on it.
public enum SendMessageOptions
{
    ReceiverRequired = 0,
    ReceiverNotRequired = 1
}
}
