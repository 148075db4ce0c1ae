using System;
using System.Collections;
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

// A list as its count, an array of its elements and a version (0).
public class ListSerializationSurrogate : ISerializationSurrogate
{
    public static readonly ISerializationSurrogate Default;

    static ListSerializationSurrogate()
    {
        Default = new ListSerializationSurrogate();
    }

    public void GetObjectData(object obj, SerializationInfo info, StreamingContext context)
    {
        IList list = (IList)obj;
        info.AddValue("_size", list.Count);
        info.AddValue("_items", ArrayFromGenericList(list));
        info.AddValue("_version", 0);
    }

    public object SetObjectData(object obj, SerializationInfo info, StreamingContext context, ISurrogateSelector selector)
    {
        IList list = (IList)Activator.CreateInstance(obj.GetType());
        int count = info.GetInt32("_size");
        if (count == 0)
            return list;
        IEnumerable items = (IEnumerable)info.GetValue("_items", typeof(IEnumerable));
        IEnumerator item = items.GetEnumerator();
        for (int i = 0; i < count; i++)
        {
            if (!item.MoveNext())
                throw new InvalidOperationException();
            list.Add(item.Current);
        }
        return list;
    }

    private static Array ArrayFromGenericList(IList list)
    {
        Type elementType = list.GetType().GetGenericArguments()[0];
        Array array = Array.CreateInstance(elementType, list.Count);
        list.CopyTo(array, 0);
        return array;
    }
}

// A dictionary through its own serialization data: its comparer and its pairs.
public class DictionarySerializationSurrogate<TKey, TValue> : ISerializationSurrogate
{
    public void GetObjectData(object obj, SerializationInfo info, StreamingContext context)
    {
        ((Dictionary<TKey, TValue>)obj).GetObjectData(info, context);
    }

    public object SetObjectData(object obj, SerializationInfo info, StreamingContext context, ISurrogateSelector selector)
    {
        IEqualityComparer<TKey> comparer =
            (IEqualityComparer<TKey>)info.GetValue("Comparer", typeof(IEqualityComparer<TKey>));
        Dictionary<TKey, TValue> dictionary = new Dictionary<TKey, TValue>(comparer);
        if (info.MemberCount > 3)
        {
            KeyValuePair<TKey, TValue>[] pairs =
                (KeyValuePair<TKey, TValue>[])info.GetValue("KeyValuePairs", typeof(KeyValuePair<TKey, TValue>[]));
            if (pairs != null)
            {
                foreach (KeyValuePair<TKey, TValue> pair in pairs)
                    dictionary.Add(pair.Key, pair.Value);
            }
        }
        return dictionary;
    }
}
}
