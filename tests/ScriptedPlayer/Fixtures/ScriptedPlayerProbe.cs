using System;
using System.Collections.Generic;
using QueltEngine;

// The script of the scripted-player check: it logs every life-cycle call it receives and, in Awake, the
// field values the data builder wrote for it.
namespace QueltScriptedPlayerTest
{
[Serializable]
public class Setting
{
    public string key;
    public int value;
}

public class LifecycleProbe : MonoBehaviour
{
    public string greeting = "unset";
    public int count;
    public float speed;
    public bool flag;
    public Vector3 offset;
    public string[] words;
    public List<int> numbers;
    public Setting[] settings;
    public GameObject watched;
    // The Update call (counted from 1) that throws; 0 never.
    public int throwOnUpdate;

    int m_Updates;

    // In thousandths, so the expected text does not depend on how floats are rounded when printed.
    static string Number(float value)
    {
        return ((int)Math.Round(value * 1000.0)).ToString() + "m";
    }

    string DescribeFields()
    {
        string text = "greeting=" + greeting + " count=" + count + " speed=" + Number(speed) + " flag=" + flag +
                      " offset=" + Number(offset.x) + "," + Number(offset.y) + "," + Number(offset.z) + " words=";
        foreach (string word in words)
            text += word + ";";
        text += " numbers=";
        foreach (int number in numbers)
            text += number + ";";
        text += " settings=";
        foreach (Setting setting in settings)
            text += setting.key + ":" + setting.value + ";";
        text += " watched=" + (watched != null ? watched.name : "null");
        return text;
    }

    void Awake()
    {
        Debug.Log("probe: Awake");
        Debug.Log("probe: fields " + DescribeFields());
        Debug.Log("probe: instance " + GetInstanceID());
    }

    void OnEnable() { Debug.Log("probe: OnEnable"); }

    void Start() { Debug.Log("probe: Start"); }

    void FixedUpdate() { Debug.Log("probe: FixedUpdate"); }

    void Update()
    {
        m_Updates++;
        Debug.Log("probe: Update " + m_Updates);
        if (m_Updates == throwOnUpdate)
            throw new InvalidOperationException("probe failure in update " + m_Updates);
    }

    void LateUpdate() { Debug.Log("probe: LateUpdate " + m_Updates); }

    void OnDisable() { Debug.Log("probe: OnDisable"); }

    void OnDestroy() { Debug.Log("probe: OnDestroy"); }
}
}
