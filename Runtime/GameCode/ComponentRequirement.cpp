/*
 * Answers which components a class needs, whether a class may occur more than once, and whether a
 * component is abstract or can be removed. The two source arrays are expanded once, on the first
 * query, into maps keyed by class ID, and later lookups only read them. CanRemoveComponent
 * combines those class rules with the types that scripts declare as required, and refuses with a
 * message naming the dependents.
 */
#include "Runtime/GameCode/ComponentRequirement.h"
#include "Runtime/BaseClasses/ScriptingHostHooks.h"
#include "Runtime/Utilities/StringUtilities.h"
#include <map>
#include <vector>

namespace
{
struct RequirementTables
{
    bool built = false;
    std::map<int, std::set<int>> required;
    std::map<int, bool> multipleInclusion;
};

RequirementTables& GetTables()
{
    // Local to the function, so the tables are constructed on the first call and do not depend on
    // the order in which other static objects are initialized.
    static RequirementTables tables;
    return tables;
}

struct RequirementPair
{
    int classID;
    int requiredClassID;
};

// BuiltTables spreads each row over the derived classes, so a class derived from Joint gets
// Rigidbody in its set, and a class reached from several rows gathers the requirements of all of
// them.
constexpr RequirementPair kRequirementSource[] = {
    {ClassID(Renderer), ClassID(Transform)},
    {ClassID(MeshFilter), ClassID(Transform)},
    {ClassID(ParticleAnimator), ClassID(Transform)},
    {ClassID(EllipsoidParticleEmitter), ClassID(Transform)},
    {ClassID(WorldParticleCollider), ClassID(Transform)},
    {ClassID(Camera), ClassID(Transform)},
    {ClassID(Light), ClassID(Transform)},
    {ClassID(Rigidbody), ClassID(Transform)},
    {ClassID(GUIElement), ClassID(Transform)},
    {ClassID(AudioSource), ClassID(Transform)},
    {ClassID(AudioListener), ClassID(Transform)},
    {ClassID(AudioReverbZone), ClassID(Transform)},
    {ClassID(AudioLowPassFilter), ClassID(AudioBehaviour)},
    {ClassID(AudioEchoFilter), ClassID(AudioBehaviour)},
    {ClassID(AudioDistortionFilter), ClassID(AudioBehaviour)},
    {ClassID(AudioReverbFilter), ClassID(AudioBehaviour)},
    {ClassID(AudioHighPassFilter), ClassID(AudioBehaviour)},
    {ClassID(AudioChorusFilter), ClassID(AudioBehaviour)},
    {ClassID(TextMesh), ClassID(Transform)},
    {ClassID(Collider), ClassID(Transform)},
    {ClassID(Joint), ClassID(Rigidbody)},
    {ClassID(RenderLayer), ClassID(Camera)},
    {ClassID(ConstantForce), ClassID(Rigidbody)},
    {ClassID(Halo), ClassID(Transform)},
};

// Taken as exact class IDs: BuiltTables does not extend these to derived classes as it does the
// requirement rows.
constexpr int kMultipleInclusionClasses[] = {
    ClassID(HingeJoint),  ClassID(FixedJoint), ClassID(CharacterJoint), ClassID(ConfigurableJoint),
    ClassID(AudioSource), ClassID(Skybox),     ClassID(MonoBehaviour),  ClassID(NetworkView),
};

RequirementTables& BuiltTables()
{
    RequirementTables& tables = GetTables();
    if (tables.built)
        return tables;
    tables.required.clear();
    tables.multipleInclusion.clear();
    for (const RequirementPair& pair : kRequirementSource)
    {
        std::vector<SInt32> derived;
        Object::FindAllDerivedClasses(pair.classID, derived, false);
        for (SInt32 classID : derived)
            tables.required[classID].insert(pair.requiredClassID);
    }
    for (int classID : kMultipleInclusionClasses)
        tables.multipleInclusion[classID] = true;
    // The result is kept from here on, so a class registered after the first query gets no entry
    // from the requirement rows; registration has to come first.
    tables.built = true;
    return tables;
}

// The script class of a script component, else null.
MonoClass* ScriptClassOf(Quelt::Component& component)
{
    return ScriptComponents::IsScriptComponent(component)
               ? ScriptComponents::GetBehaviourScriptClass(&component)
               : nullptr;
}

void AppendListed(std::string& list, const std::string& name)
{
    if (!list.empty())
        list += ", ";
    list += name;
}
} // namespace

const std::set<int>& FindRequiredComponentsForComponent(int classID)
{
    // A shared empty set lets the function return a reference even for a class without an entry.
    static const std::set<int> s_None;
    const RequirementTables& tables = BuiltTables();
    auto found = tables.required.find(classID);
    return found == tables.required.end() ? s_None : found->second;
}

bool DoesComponentAllowMultipleInclusion(int classID)
{
    const RequirementTables& tables = BuiltTables();
    auto found = tables.multipleInclusion.find(classID);
    return found != tables.multipleInclusion.end() && found->second;
}

bool CheckForAbstractClass(Quelt::GameObject& gameObject, int classID, std::string* error)
{
    const Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
    // A class ID without RTTI passes as well; only a known abstract class is refused.
    if (rtti == nullptr || !rtti->isAbstract)
        return true;
    if (error != nullptr)
    {
        // The message offers the concrete derived classes instead of the abstract one; for two
        // classes A and B the list reads 'A' or 'B'.
        std::vector<SInt32> concrete;
        Object::FindAllDerivedClasses(classID, concrete, true);
        std::string list;
        for (SInt32 derived : concrete)
        {
            if (!list.empty())
                list += " or ";
            list += "'" + Object::ClassIDToString(derived) + "'";
        }
        *error = Format(
            "Adding component failed. Add required component of type %s to the game object '%s' first.",
            list.c_str(), gameObject.GetName());
    }
    return false;
}

bool CanRemoveComponent(Quelt::Component& component, std::string* error)
{
    // A component without a game object, or not listed in it, is refused without a message: error
    // keeps its old content.
    Quelt::GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;

    if (component.GetClassID() == ClassID(Transform))
    {
        if (error != nullptr)
            *error =
                "Can't destroy Transform component. If you want to destroy the game object please call "
                "'Destroy' on the game object instead. Destroying the transform component is not allowed.";
        return false;
    }

    const int classID = component.GetClassID();
    const bool isScript = ScriptComponents::IsScriptComponent(component);
    MonoClass* ownScriptClass = ScriptClassOf(component);

    std::string dependents;
    // Counts the component itself too, so 1 means it is the last of its kind and 2 or more means
    // another one stays behind.
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Quelt::Component* other = gameObject->GetComponentPtrAtIndex(i);
        if (other == nullptr)
            continue;
        const int otherClassID = gameObject->GetComponentClassIDAtIndex(i);
        const bool otherIsScript = ScriptComponents::IsScriptComponent(*other);

        // Scripts match by script class and not by class ID, so two different scripts are not
        // taken for the same kind.
        if (isScript ? (otherIsScript && ScriptClassOf(*other) == ownScriptClass) : otherClassID == classID)
            ++sameKind;

        // A component is never its own dependent (a script class may name itself as required).
        if (other == &component)
            continue;
        if (FindRequiredComponentsForComponent(otherClassID).count(classID) != 0)
            AppendListed(dependents, Object::ClassIDToString(otherClassID));
        if (otherIsScript)
        {
            MonoClass* otherClass = ScriptClassOf(*other);
            if (otherClass == nullptr)
                continue;
            for (MonoClass* requiredType : ScriptComponents::GetRequiredComponents(otherClass))
            {
                // The requirement may name a base type, so a component of a derived class counts
                // as well; null entries are skipped.
                if (requiredType != nullptr && IsComponentSubclassOfMonoClass(component, requiredType))
                    AppendListed(dependents, ScriptComponents::GetClassName(otherClass) + " (Script)");
            }
        }
    }

    // Dependents block the removal only when nothing of the same kind would remain. With two
    // AudioSources and a script requiring AudioSource, sameKind is 2 and either may go; once one
    // is gone, sameKind is 1 and the other is refused.
    if (dependents.empty() || sameKind > 1)
    {
        if (error != nullptr)
            error->clear();
        return true;
    }
    if (error != nullptr)
        *error = Format("Can't remove %s because %s depends on it",
                        GetComponentOrScriptName(component).c_str(), dependents.c_str());
    return false;
}

std::string GetComponentOrScriptName(Quelt::Component& component)
{
    if (ScriptComponents::IsScriptComponent(component))
    {
        // A script component whose script object is null falls through to its plain class name.
        if (Object* script = ScriptingHost::GetBehaviourScript(&component))
            return ScriptingHost::GetScriptName(script) + " (Script)";
    }
    return component.GetClassName();
}

bool IsComponentSubclassOfMonoClass(Quelt::Component& component, MonoClass* klass)
{
    // Both kinds are brought to a managed class first, so one subclass test serves scripts and
    // built-in components alike.
    MonoClass* own = ScriptComponents::IsScriptComponent(component)
                         ? ScriptComponents::GetBehaviourScriptClass(&component)
                         : ScriptComponents::ClassIDToMonoClass(component.GetClassID());
    return ScriptComponents::IsSameOrSubclass(own, klass);
}
