using System.Collections.Generic;
using System.Runtime.Serialization;

namespace QueltEngine.Serialization
{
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
