// Runtime/Input/PlayerPrefs.h
// The player's persistent key-value store: the game's progress and settings, the engine's quality
// level ("QueltGraphicsQuality") and screen keys ("Screenmanager Resolution Width",
// "Screenmanager Resolution Height", "Screenmanager Is Fullscreen mode").
//
// Values are integers, floats or strings, stored with their kind. Every read goes through one text
// query that yields the stored string or the decimal text of a stored number (nothing for an absent
// key); the typed reads convert that text, so kinds cross: GetInt of the float 2.5 is 2, GetFloat of
// the integer 3 is 3.0, GetString of the integer 3 is "3", GetInt of "12abc" is 12 and of "abc" 0 (not
// the default). Keys are byte strings used unchanged (the empty key too); they are data inside the
// file and never reach a path.
//
// Storage: the file "playerprefs.txt" in the folder "quelt" of the user's data folder ($XDG_DATA_HOME
// when it is an absolute path, else ~/.local/share), format and atomic replacement in
// PreferencesFile.h. The file is read on first use, after the temporary files that a run killed while
// replacing it left beside it are removed. Every change is written through at once (the whole file,
// replaced atomically; a value stored again unchanged writes nothing). When the write fails the change is
// still kept in memory for the run, and the setter answers false, so a script's setter can raise; the
// failure is logged once, not again until a write succeeds, and while changes are left unsaved every
// change (an unchanged value too) and Sync write them all again. A corrupt file (a file cut short at a
// line end among them: its end line is missing) loads as empty with a warning and is moved aside as
// "<file>.corrupt" (or ".corrupt.N"); when it cannot be moved aside, or exists but cannot be read, it is
// never written over: changes are kept in memory only, with the setters answering false. Without any
// data folder the store lives in memory only and takes every change.
//
// Thread-safe (one lock).
#pragma once
#include <initializer_list>
#include <string>
#include <utility>

class PlayerPrefs
{
public:
    // True when the value is stored and written; false when the write failed (the value is still kept
    // in memory for the run).
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);
    // Several integers as one change: one write, of all of them or none.
    static bool SetInts(std::initializer_list<std::pair<std::string, int>> values);

    // The text's integer: leading white space skipped, an optional sign, the leading decimal digits
    // (0 when there are none; clamped to the int range). The default when the key is absent.
    static int GetInt(const std::string& key, int defaultValue = 0);
    // The text's leading decimal number (0 when there is none). The default when the key is absent.
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    // Removes every key, the engine's own included. Like DeleteKey, kept for the run when the write fails.
    static void DeleteAll();
    // Writes the store to its file again (every change is already on disk; this restores a file that
    // was removed behind the player's back). The player calls it when it pauses and at clean-up.
    static void Sync();

    // The file in use ("" when the store lives in memory only).
    static std::string GetStorePath();
    // The folder holding it ("" likewise).
    static std::string GetStoreFolder();
    // Uses `folder` instead of the user's data folder (empty: back to the default), for tests and
    // tools. Forgets the store in memory, unsynced changes included; the next use reads from there.
    static void SetStoreFolder(const std::string& folder);

    // The typed reads' conversions of a text.
    static int TextToInt(const std::string& text);
    static float TextToFloat(const std::string& text);
};
