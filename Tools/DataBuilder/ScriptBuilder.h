// Tools/DataBuilder/ScriptBuilder.h
// Script objects in the data builder: script assets (MonoScript), the script manager (MonoManager)
// and script components (MonoBehaviour). A script component's serialized layout comes from its
// compiled script class, so the builder hosts the scripting runtime the way the player does
// (RegisterMonoModules, then InitializeMonoFromMain over the managed folder) whenever a project holds
// script objects; projects without them never start it.
//
// Order of a build with scripts (DataBuilder.cpp drives it):
//   1. every object except script components is filled (script assets and the manager through their
//      own Transfer);
//   2. BeginScriptBuild: the project's one MonoManager becomes the live script manager, loads its
//      assemblies (ReloadAssembly, relative to the managed folder's parent as the player's data
//      folder) and every script asset resolves its class; any assembly that fails to load and any
//      script asset whose class is missing, abstract or neither a MonoBehaviour nor a
//      ScriptableObject is a build error;
//   3. every script component's engine fields are filled (TransferEngineData) and its script set
//      (SetScript: the managed instance is made, its constructor and field initialisers run);
//   4. then every component's script fields are filled from the description (FillScriptFields), so a
//      field may refer to any other script component of the project.
// The engine's own StreamedBinaryWrite then writes each component, in the player's format.
//
// Script fields in a description use the script's C# field names and exactly the fields the player
// serializes (ClassifyScriptField, MonoScriptFields.h); naming any other field is an error. Values:
//   bool true/false; byte, int and enums integers in range; float and double numbers; string a JSON
//   string; Vector2/3/4, Quaternion (x y z w), Color (r g b a), Rect (x y width height), Matrix4x4
//   (e00 e01 ... e33, row by row) and LayerMask (m_Bits) objects of fields or arrays of them;
//   references null, {"ref": "key"} or {"ref": "file:key"} to an object of the field's engine class
//   (for a script-class field, a component whose script class is that class or derives from it);
//   arrays and List<T> JSON arrays; [Serializable] classes objects of their fields (also as elements).
// Main thread only.
#pragma once
#include <string>
#include <vector>

class JSONRead;
class MonoManager;
class MonoScript;
class Object;

// Records the fillers of MonoScript, MonoManager and MonoBehaviour (BuilderClassRegistry.h): the
// component's filler covers its engine fields and SetScript, its extra-field filler the script fields.
void RegisterScriptBuilderClasses();

// Script components, script assets and the script manager (and classes derived from them); always
// false when the process registered classes of its own under those IDs (tests do), so that
// RegisterScriptBuilderClasses was not called.
bool IsScriptObjectClass(int classID);
bool IsScriptComponentClass(int classID);

// Starts the runtime for this process over `managedFolder` (a folder named "Managed" holding
// QueltEngine.dll, the class libraries and the script assemblies). The runtime can start once per
// process: a later call with the same folder succeeds at once, with another folder it fails.
bool StartBuilderScriptingRuntime(const std::string& managedFolder, std::string& error);
// Ends the runtime when it was started (at the end of the builder program).
void StopBuilderScriptingRuntime();

struct ScriptAssetToCheck
{
    MonoScript* script = nullptr;
    std::string label; // the object's label, for messages
};

// Makes `manager` the live script manager, loads its assemblies from the managed folder and checks
// them and every script asset (step 2 above). Errors are appended; answers whether there were none.
// EndScriptBuild undoes what BeginScriptBuild changed (call it before the objects are destroyed, after
// the script components and script assets are gone).
bool BeginScriptBuild(MonoManager& manager, const std::string& managerLabel, const std::string& managedFolder,
                      const std::vector<ScriptAssetToCheck>& scripts, std::vector<std::string>& errors);
void EndScriptBuild();

// The fillers (registered by RegisterScriptBuilderClasses; public for tests).
void FillScriptComponentEngineFields(Object& behaviour, JSONRead& transfer);
void FillScriptFields(Object& behaviour, JSONRead& transfer);
