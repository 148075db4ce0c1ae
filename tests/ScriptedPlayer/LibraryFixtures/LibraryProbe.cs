// Uses the class libraries a script may use (collections, regular expressions, XML, LINQ), lets an
// exception escape on a thread of its own, and reports a mesh that its level references in the level's
// shared-asset file.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Text.RegularExpressions;
using System.Threading;
using System.Xml;
using QueltEngine;

namespace QueltScriptedPlayerTest
{
public class LibraryProbe : MonoBehaviour
{
    public Mesh sharedShape;
    int frames;

    void Start()
    {
        var queue = new Queue<string>();
        queue.Enqueue("first");
        queue.Enqueue("second");
        Debug.Log("libraries: queue " + queue.Dequeue() + " " + queue.Count);
        var stack = new Stack<int>(new[] { 1, 2, 3 });
        var sorted = new SortedDictionary<string, int> { { "b", 2 }, { "a", 1 } };
        Debug.Log("libraries: collections " + stack.Peek() + " " + string.Join(",", sorted.Keys.ToArray()) + " " +
                  new HashSet<int> { 1, 1, 2 }.Count);

        Match match = Regex.Match("level-12 stars-3", @"stars-(\d+)");
        Debug.Log("libraries: regex " + match.Groups[1].Value + " " + Regex.Replace("a1b22", @"\d+", "#"));

        var document = new XmlDocument();
        document.LoadXml("<scores><score name='ada' value='7'/><score name='bo' value='3'/></scores>");
        XmlNodeList high = document.SelectNodes("/scores/score[@value > 5]");
        Debug.Log("libraries: xml " + high.Count + " " + high[0].Attributes["name"].Value);

        int[] numbers = { 5, 3, 8, 1 };
        Debug.Log("libraries: linq " +
                  string.Join(",", numbers.Where(n => n > 2).OrderBy(n => n).Select(n => n.ToString()).ToArray()) +
                  " " + numbers.Sum());

        var thread = new Thread(() => { throw new InvalidOperationException("thrown on a script thread"); });
        thread.Start();
        thread.Join();
        Debug.Log("libraries: thread joined");

        Debug.Log("libraries: shared " + (sharedShape == null ? "missing" : sharedShape.name));
    }

    // Never called (the probe has no collider): its signature names an engine type, which a damaged-bundle
    // case renames.
    void OnCollisionEnter(Collision collision)
    {
        Debug.Log("libraries: collision " + collision.relativeVelocity);
    }

    void Update()
    {
        ++frames;
        Debug.Log("libraries: frame " + frames);
    }
}
}
