using System;
using System.Collections;
using System.Runtime.Serialization;

namespace QueltEngine.Serialization
{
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
}
