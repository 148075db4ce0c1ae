using System;
using System.Collections.Generic;
using System.Runtime.Serialization;

namespace QueltEngine.Serialization
{
// Binary serialization of generic lists and dictionaries without the runtime's reflection over their
// generic internals (which full AOT cannot compile at run time): set it as a formatter's surrogate
// selector.
public class QueltSurrogateSelector : ISurrogateSelector
{
    public ISerializationSurrogate GetSurrogate(Type type, StreamingContext context, out ISurrogateSelector selector)
    {
        if (type.IsGenericType && !type.IsGenericTypeDefinition)
        {
            Type definition = type.GetGenericTypeDefinition();
            if (definition == typeof(List<>))
            {
                selector = this;
                return ListSerializationSurrogate.Default;
            }
            if (definition == typeof(Dictionary<,>))
            {
                selector = this;
                Type surrogate = typeof(DictionarySerializationSurrogate<,>).MakeGenericType(type.GetGenericArguments());
                return (ISerializationSurrogate)Activator.CreateInstance(surrogate);
            }
        }
        selector = null;
        return null;
    }

    public void ChainSelector(ISurrogateSelector selector)
    {
        throw new NotImplementedException();
    }

    public ISurrogateSelector GetNextSelector()
    {
        throw new NotImplementedException();
    }
}
}
