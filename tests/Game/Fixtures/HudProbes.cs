using System;
using QueltEngine;

namespace QueltGameTest
{
// Drives the in-level display's and the landing's pieces on the real runtime; each method answers
// what it saw as one line.
public static class HudProbe
{
    static string Switches()
    {
        return (iPhoneKeyboard.autorotateToPortrait ? "1" : "0") +
               (iPhoneKeyboard.autorotateToPortraitUpsideDown ? "1" : "0") +
               (iPhoneKeyboard.autorotateToLandscapeLeft ? "1" : "0") +
               (iPhoneKeyboard.autorotateToLandscapeRight ? "1" : "0");
    }

    // Each switch alone, off and on again, then all off as a level's wake-up leaves them.
    public static string KeyboardAutorotation()
    {
        string seen = "start " + Switches();
        iPhoneKeyboard.autorotateToPortrait = false;
        seen += " p " + Switches();
        iPhoneKeyboard.autorotateToPortrait = true;
        iPhoneKeyboard.autorotateToPortraitUpsideDown = false;
        seen += " u " + Switches();
        iPhoneKeyboard.autorotateToPortraitUpsideDown = true;
        iPhoneKeyboard.autorotateToLandscapeLeft = false;
        seen += " l " + Switches();
        iPhoneKeyboard.autorotateToLandscapeLeft = true;
        iPhoneKeyboard.autorotateToLandscapeRight = false;
        seen += " r " + Switches();
        iPhoneKeyboard.autorotateToPortrait = false;
        iPhoneKeyboard.autorotateToPortraitUpsideDown = false;
        iPhoneKeyboard.autorotateToLandscapeLeft = false;
        seen += " all " + Switches();
        iPhoneKeyboard.autorotateToPortrait = true;
        iPhoneKeyboard.autorotateToPortraitUpsideDown = true;
        iPhoneKeyboard.autorotateToLandscapeLeft = true;
        iPhoneKeyboard.autorotateToLandscapeRight = true;
        return seen + " back " + Switches();
    }
}
}
