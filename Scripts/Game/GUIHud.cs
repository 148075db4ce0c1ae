using QueltEngine;

// A plain display of two labels: the fuel, and the stars collected out of the level's total.
public class GUIHud : MonoBehaviour
{
    public GUISkin[] skins;
    public int labelHeight = 90;

    const string kFuelText = "Fuel: ";
    const string kStarsText = "Stars: ";
    const string kOfText = " / ";

    void OnGUI()
    {
        GUI.skin = skins[0];
        GUI.Label(new Rect(20, 20, 200, labelHeight), kFuelText + (int)PlovexPlayer.fuel);
        GUI.Label(new Rect(Screen.width - 210, 20, 200, labelHeight),
                  kStarsText + PlayerPrefs.GetInt(PrefKeys.RunStars) + kOfText + LevelAttributes2D.starTotal);
    }

    // An editor aid (the player never calls it): the collectable caster's icon at the display's place.
    void OnDrawGizmos()
    {
        Gizmos.DrawIcon(transform.position, CollectableCaster.kIconName);
    }
}
