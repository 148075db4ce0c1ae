using System;
using QueltEngine;
using Object = QueltEngine.Object;
using Random = QueltEngine.Random;

// Scatters clouds behind the playing area when the level wakes.
public class CloudGenerator : MonoBehaviour
{
    public GameObject[] cloudPrefabs;
    public LevelAttributes2D levelAttributes;
    public int count = 2;

    void Awake()
    {
        if (levelAttributes == null)
            levelAttributes = (LevelAttributes2D)Object.FindObjectOfType(typeof(LevelAttributes2D));
        if (cloudPrefabs == null || cloudPrefabs.Length == 0)
            return;
        if (levelAttributes == null)
        {
            MissingParts.LevelCannotBePlayed("LevelAttributes2D");
            return;
        }
        foreach (GameObject prefab in cloudPrefabs)
            if (prefab == null)
                MissingParts.ReportComponent(this, "cloud prefab");
        Rect bounds = levelAttributes.bounds;
        for (int i = 0; i < count; i++)
        {
            int index = Mathf.Min((int)(Random.value * cloudPrefabs.Length), cloudPrefabs.Length - 1);
            if (cloudPrefabs[index] == null)
                continue;
            GameObject cloud = (GameObject)Object.Instantiate(cloudPrefabs[index]);
            cloud.transform.position = new Vector3(Random.value * bounds.width * 4 - 20, Random.value * bounds.height + 30,
                                                   Random.value * 100 + 70);
            float s = Random.value + 1;
            cloud.transform.localScale = cloud.transform.localScale * s;
            cloud.isStatic = true;
        }
    }
}

// Effect prefabs the craft holds; nothing reads them.
[Serializable]
public class SpecialEffects
{
    public GameObject effect1;
    public GameObject effect2;
    public GameObject effect3;
    public float interval = 0.01f;
}

// Scenes name it; it has no behaviour.
public class TwoButtonController : MonoBehaviour
{
}
