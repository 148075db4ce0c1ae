/*
 * Turns a JSON project description into the player's serialized data files, in memory or in a
 * folder. A build parses the description, adds missing managers, numbers the objects, produces
 * them all, fills them from JSON, writes each file and destroys the objects. Because every object
 * exists before the first is filled, a reference becomes an instance ID whatever the order of the
 * files. While a file is written, a hook turns those IDs into file and object numbers through one
 * global context, so only one build can run at a time. Errors gather in one list, and a build that
 * recorded any hands back no files.
 */
#include "Tools/DataBuilder/DataBuilder.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentManagerHooks.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/DataBuilder/BuilderClassRegistry.h"
#include "Tools/DataBuilder/BuilderStartup.h"
#include "Tools/DataBuilder/BuiltinResourceTable.h"
#include "Tools/DataBuilder/DataFileLayout.h"
#include "Tools/DataBuilder/JSONRead.h"
#include "Tools/DataBuilder/ProjectDescription.h"
#include "Tools/DataBuilder/ScriptBuilder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace
{
// Every produced object of the project, by file and object index (null where production failed).
typedef std::vector<std::vector<Object*>> ProjectObjects;

// References to built-in resources of a project that does not describe the built-in file: each resource
// gets a stand-in instance ID (positive and odd, which no object of this process has) that the writer
// turns into the resource's file ID in the built-in file. Stand-in ID -> file ID.
typedef std::map<SInt32, SInt32> BuiltinStandIns;

class ProjectResolver : public JSONReferenceResolver
{
public:
    ProjectResolver(const ProjectDescription& project, const ProjectObjects& objects,
                    BuiltinStandIns& standIns)
        : m_Project(project), m_Objects(objects), m_StandIns(standIns)
    {
        m_Keys.resize(project.files.size());
        for (size_t file = 0; file < project.files.size(); ++file)
        {
            // An emplace keeps the first entry, so of two files with the same name only the
            // earlier can be reached by name. Repeated keys within one file behave the same way
            // below.
            m_FileIndex.emplace(project.files[file].name, file);
            const std::vector<ObjectDescription>& descriptions = project.files[file].objects;
            for (size_t object = 0; object < descriptions.size(); ++object)
            {
                // An object without a key gets no entry, so no reference can name it.
                if (!descriptions[object].key.empty())
                    m_Keys[file].emplace(descriptions[object].key, object);
            }
        }
    }

    // Must be called before the fields of another file's objects are read, because a reference
    // without a file name is looked up in this file.
    void SetCurrentFile(size_t file) { m_CurrentFile = file; }

    // Takes either "key", meaning an object of the current file, or "file:key". The split is at
    // the first colon: "a:b:c" means key "b:c" in file "a", so a key that itself contains a colon
    // is reachable only with its file name in front. On failure `error` is set and the two results
    // are left as they were.
    bool Resolve(const std::string& reference, SInt32& instanceID, int& classID, std::string& error) override
    {
        size_t file = m_CurrentFile;
        std::string key = reference;
        const size_t colon = reference.find(':');
        if (colon != std::string::npos)
        {
            const std::string fileName = reference.substr(0, colon);
            key = reference.substr(colon + 1);
            auto found = m_FileIndex.find(fileName);
            if (found == m_FileIndex.end())
            {
                error = "the project has no file \"" + fileName + "\"";
                return false;
            }
            file = found->second;
        }
        auto found = m_Keys[file].find(key);
        if (found == m_Keys[file].end())
        {
            error = "file \"" + m_Project.files[file].name + "\" has no object with the key \"" + key + "\"";
            return false;
        }
        // The object lists run parallel to the descriptions, so the index found by key also
        // selects the produced object.
        const Object* target = m_Objects[file][found->second];
        if (target == nullptr)
        {
            error = "the object could not be made";
            return false;
        }
        // Only the instance ID is handed out here; the object's file ID comes in when the
        // reference is written, through ObjectLocations.
        instanceID = target->GetInstanceID();
        classID = target->GetClassID();
        return true;
    }

    bool ResolveBuiltin(const std::string& name, SInt32& instanceID, int& classID,
                        std::string& error) override
    {
        size_t count = 0;
        const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
        const BuiltinResourceRow* row = nullptr;
        for (size_t i = 0; i < count && row == nullptr; ++i)
            if (name == rows[i].name)
                row = &rows[i];
        if (row == nullptr)
        {
            error = "the built-in resource file has no resource of that name";
            return false;
        }
        classID = Object::StringToClassID(row->className);
        // A project that describes the built-in file itself refers to its own object.
        for (size_t file = 0; file < m_Project.files.size(); ++file)
        {
            if (m_Project.files[file].kind != DataFileKind::kBuiltinResources)
                continue;
            const std::vector<ObjectDescription>& descriptions = m_Project.files[file].objects;
            for (size_t object = 0; object < descriptions.size(); ++object)
            {
                // Matched by the fixed file ID of the row, not by name, since that ID is what the
                // player looks the resource up by.
                if (descriptions[object].fileID != row->fileID || m_Objects[file][object] == nullptr)
                    continue;
                instanceID = m_Objects[file][object]->GetInstanceID();
                classID = m_Objects[file][object]->GetClassID();
                return true;
            }
            error = "the project's \"" + m_Project.files[file].name + "\" does not describe it";
            return false;
        }
        for (const auto& [standIn, fileID] : m_StandIns)
            if (fileID == row->fileID)
            {
                instanceID = standIn;
                return true;
            }
        // The map only grows, so its size gives the next free odd number: the first resource gets
        // 2 * 0 + 1 = 1, the second 3, the third 5.
        instanceID = static_cast<SInt32>(2 * m_StandIns.size() + 1);
        m_StandIns.emplace(instanceID, row->fileID);
        return true;
    }

private:
    const ProjectDescription& m_Project;
    const ProjectObjects& m_Objects;
    BuiltinStandIns& m_StandIns;
    std::map<std::string, size_t> m_FileIndex;
    // One map per project file, from an object's key to its position in that file.
    std::vector<std::map<std::string, size_t>> m_Keys;
    size_t m_CurrentFile = 0;
};

// Where each produced object goes: (file index, file ID).
typedef std::unordered_map<SInt32, std::pair<size_t, SInt32>> ObjectLocations;

// The file being written, for the persistent-manager hook (the builder is single-threaded).
struct WriteContext
{
    const ProjectDescription* project = nullptr;
    const ObjectLocations* locations = nullptr;
    // A target with this same index is a reference within the file and needs no external entry.
    size_t fileIndex = 0;
    SerializedFile* file = nullptr;
    // Project file indices of the file's external references, in local order (local index = position + 1).
    std::vector<size_t> externals;
    // Set before each object is written, so that an error raised inside the hook can name the
    // object that holds the reference.
    const ObjectDescription* currentObject = nullptr;
    std::vector<std::string>* errors = nullptr;
};
// The hook has no parameter for its context, so it finds the current file through this pointer. It
// is null except while a ScopedWriteHooks lives.
WriteContext* gWriteContext = nullptr;

// Translates an instance ID into the pair seen from the file being written: which file, and which
// object in it. Suppose the current file refers first to project file 2, then to 3, then to 2
// again. The externals become {2, 3}, and the three references get the local file indices 1, 2 and
// 1.
void InstanceIDToLocalIdentifierForWriting(SInt32 instanceID, LocalSerializedObjectIdentifier& identifier)
{
    // Reset first, so that each early return below leaves a default identifier instead of whatever
    // the caller passed in.
    identifier = LocalSerializedObjectIdentifier();
    WriteContext* context = gWriteContext;
    // Instance ID 0 is a null reference, which is legitimate and is written without an error.
    if (instanceID == 0 || context == nullptr)
        return;
    auto found = context->locations->find(instanceID);
    if (found == context->locations->end())
    {
        // Only a class's own Transfer can produce such a reference (descriptions resolve to project
        // objects); written as null it would lose a link silently.
        context->errors->push_back(context->currentObject->label +
                                   ": writes a reference to an object outside the project (instance ID " +
                                   std::to_string(instanceID) + ")");
        return;
    }
    const auto [targetFile, fileID] = found->second;
    identifier.localIdentifierInFile = fileID;
    // The file index keeps its default here, which marks the object as one of the current file.
    if (targetFile == context->fileIndex)
        return;
    auto external = std::find(context->externals.begin(), context->externals.end(), targetFile);
    if (external == context->externals.end())
    {
        FileIdentifier reference;
        // Past the project's files: the built-in file, which the project does not describe.
        reference.pathName = targetFile < context->project->files.size()
                                 ? GetDataFileReferencePath(context->project->files[targetFile])
                                 : GetBuiltinResourcesReferencePath();
        // The file's own reference list and `externals` must grow together and in the same order,
        // because the index written below is computed from `externals` but is used against the
        // file's list.
        context->file->AddExternalRef(reference);
        context->externals.push_back(targetFile);
        // The push_back may have moved the vector's storage, so the iterator is taken anew.
        external = context->externals.end() - 1;
    }
    // Counted from 1, so the first external file is 1 and never looks like the current file.
    identifier.localSerializedFileIndex = static_cast<SInt32>(external - context->externals.begin()) + 1;
}

// Installs the writing hook for its lifetime.
class ScopedWriteHooks
{
public:
    // Copies the installed hooks and replaces just the one for writing references, so the others
    // go on working during the write.
    explicit ScopedWriteHooks(WriteContext& context) : m_Previous(GetPersistentManagerHooks())
    {
        PersistentManagerHooks hooks = m_Previous;
        hooks.instanceIDToLocalSerializedObjectIdentifier = &InstanceIDToLocalIdentifierForWriting;
        SetPersistentManagerHooks(hooks);
        gWriteContext = &context;
    }
    // The context goes back to null, not to an earlier value, so two of these must not be alive at
    // once.
    ~ScopedWriteHooks()
    {
        gWriteContext = nullptr;
        SetPersistentManagerHooks(m_Previous);
    }
    ScopedWriteHooks(const ScopedWriteHooks&) = delete;
    ScopedWriteHooks& operator=(const ScopedWriteHooks&) = delete;

private:
    PersistentManagerHooks m_Previous;
};

// Script components go first (they release their instances), then script assets, then the rest; the
// script build ends (the script manager leaves the context) before the manager itself goes.
void DestroyObjects(ProjectObjects& objects)
{
    // Clears each slot it unloads, so the later and wider passes skip objects that are already
    // gone. Slots left null by a failed production are skipped as well.
    auto destroyWhere = [&](auto&& condition)
    {
        for (std::vector<Object*>& file : objects)
        {
            for (Object*& object : file)
            {
                if (object != nullptr && condition(*object))
                {
                    UnloadObject(object);
                    object = nullptr;
                }
            }
        }
    };
    destroyWhere([](Object& object) { return IsScriptComponentClass(object.GetClassID()); });
    destroyWhere([](Object& object) { return object.IsDerivedFrom(ClassID(MonoScript)); });
    // Also reached by builds that had no scripts or failed before the script build began, so it
    // has to cope with there being nothing to end.
    EndScriptBuild();
    destroyWhere([](Object&) { return true; });
}

// The managers the player reads from mainData before anything else; it cannot start without them (the
// other global managers it makes with their defaults when mainData has none).
const int kPreloadedManagerSlots[] = {ManagerContext::kPlayerSettings, ManagerContext::kInputManager,
                                      ManagerContext::kBuildSettings, ManagerContext::kRenderManager,
                                      ManagerContext::kQualitySettings};

// Appends to `file` a default object (the class's defaults) of each slot's manager class the file does
// not describe; `fileName` names the file in the objects' labels.
template <size_t SlotCount>
void AddMissingManagers(const ProjectDescription& project, FileDescription& file, const char* fileName,
                        const int (&slots)[SlotCount], bool addedByBuilder)
{
    for (int slot : slots)
    {
        const int classID = GetManagerContext().m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        // An object of a derived class counts as describing the manager, so a project can list a
        // subclass without getting a second, default manager beside it.
        const bool described = std::any_of(file.objects.begin(), file.objects.end(),
                                           [classID](const ObjectDescription& object)
                                           { return Object::IsDerivedFromClassID(object.classID, classID); });
        if (described)
            continue;
        // No fields are given, so the object is written as its Reset leaves it, apart from what
        // its filler and completion do. The file ID is assigned later, together with those of the
        // described objects.
        ObjectDescription manager;
        manager.classID = classID;
        manager.className = Object::ClassIDToString(classID);
        manager.label = project.sourceName + ": file \"" + fileName + "\", default " + manager.className;
        manager.addedByBuilder = addedByBuilder;
        file.objects.push_back(manager);
    }
}

// Adds to mainData each preloaded manager it does not describe, with the class's defaults.
void AddMissingPreloadedManagers(ProjectDescription& project)
{
    for (FileDescription& file : project.files)
        if (file.kind == DataFileKind::kMainData)
            AddMissingManagers(project, file, "mainData", kPreloadedManagerSlots, false);
}

// The level managers every level file gets when its description lists none of the class (the other
// level managers, render settings included, keep to what the description lists).
const int kAddedLevelManagerSlots[] = {ManagerContext::kHaloManager, ManagerContext::kLightmapSettings};

// Adds to mainData (which holds level 0) and each level file the halo manager and lightmap settings it
// does not describe, with the class's defaults. Appended, they are numbered after the level managers
// the description lists, still before the level's other objects (DataFileLayout.h).
void AddMissingLevelManagers(ProjectDescription& project)
{
    for (FileDescription& file : project.files)
        if (file.kind == DataFileKind::kMainData || file.kind == DataFileKind::kLevel)
            AddMissingManagers(project, file, file.name.c_str(), kAddedLevelManagerSlots, true);
}

// Stops at the first script object in file order. Its label goes into the message about a missing
// Managed folder, so the user can see which object asks for the assemblies.
bool ProjectHasScriptObjects(const ProjectDescription& project, std::string& firstLabel)
{
    for (const FileDescription& file : project.files)
        for (const ObjectDescription& description : file.objects)
            if (IsScriptObjectClass(description.classID))
            {
                firstLabel = description.label;
                return true;
            }
    return false;
}

// Makes all the objects of all the files, with their defaults, before any field is read; filling
// can then resolve references forwards, backwards and across files. A failure does not stop the
// loop, so each class that cannot be produced is reported in the same run.
bool ProduceObjects(const ProjectDescription& project, ProjectObjects& objects,
                    std::vector<std::string>& errors)
{
    objects.assign(project.files.size(), {});
    for (size_t file = 0; file < project.files.size(); ++file)
    {
        for (const ObjectDescription& description : project.files[file].objects)
        {
            Object* object = Object::Produce(description.classID);
            if (object == nullptr)
                errors.push_back(description.label + ": the class could not be produced");
            else
                object->Reset();
            // Pushed even when null, to keep positions equal to those of the descriptions.
            // Everything that indexes both lists with one number relies on this.
            objects[file].push_back(object);
        }
    }
    // The caller passes a list that is still empty, so an empty list here means that no slot is
    // null. FillObjects and WriteFiles dereference the slots without a test on that ground.
    return errors.empty();
}

// A script component waiting for the script manager: its transfer lives across both of its steps.
struct DeferredFill
{
    size_t file = 0;
    size_t index = 0;
    // Null while the component is only queued. It is made in the first step and kept for the
    // second, so that Finish runs once, after both steps have read their fields.
    std::unique_ptr<JSONRead> transfer;
};

// The script manager and the script assets of the project; false with errors when script components
// have no (or more than one) script manager.
bool StartScriptBuild(const ProjectDescription& project, ProjectObjects& objects, bool hasComponents,
                      const std::string& managedFolder, std::vector<std::string>& errors)
{
    MonoManager* manager = nullptr;
    std::string managerLabel;
    std::vector<std::string> managerLabels;
    std::vector<ScriptAssetToCheck> scripts;
    for (size_t file = 0; file < project.files.size(); ++file)
    {
        for (size_t index = 0; index < objects[file].size(); ++index)
        {
            Object* object = objects[file][index];
            const std::string& label = project.files[file].objects[index].label;
            if (object->IsDerivedFrom(ClassID(MonoManager)))
            {
                manager = static_cast<MonoManager*>(object);
                managerLabel = label;
                managerLabels.push_back(label);
            }
            else if (object->IsDerivedFrom(ClassID(MonoScript)))
                scripts.push_back({static_cast<MonoScript*>(object), label});
        }
    }
    // Tested after the whole scan, so the message can give the full count, and no manager is
    // picked from among several.
    if (managerLabels.size() > 1)
    {
        errors.push_back(project.sourceName + ": the project has " + std::to_string(managerLabels.size()) +
                         " MonoManager objects; script objects need exactly one");
        return false;
    }
    if (manager == nullptr)
    {
        if (hasComponents || !scripts.empty())
            errors.push_back(project.sourceName +
                             ": script components and script assets need the project's script manager (a "
                             "MonoManager in mainData naming the assemblies), and there is none");
        return false;
    }
    return BeginScriptBuild(*manager, managerLabel, managedFolder, scripts, errors);
}

// The recorded completions, then checks, of every filled object (BuilderClassRegistry.h).
void CheckObjects(const ProjectDescription& project, const ProjectObjects& objects,
                  std::vector<std::string>& errors)
{
    // All objects are completed before the first is checked, so a check that looks at another
    // object sees it in its final state. Merging the two loops would break that.
    for (size_t file = 0; file < project.files.size(); ++file)
        for (size_t index = 0; index < objects[file].size(); ++index)
            CompleteBuiltObject(*objects[file][index]);
    for (size_t file = 0; file < project.files.size(); ++file)
        for (size_t index = 0; index < objects[file].size(); ++index)
            for (const std::string& message : CheckBuiltObject(*objects[file][index]))
                errors.push_back(project.files[file].objects[index].label + ": " + message);
}

// Fills in up to three rounds: all objects except script components, then the components' engine
// fields and scripts, then the components' script fields. Errors of one round are gathered for all
// its objects, not just the first. Objects must all have been produced, since the slots are used
// without a null test.
bool FillObjects(const ProjectDescription& project, ProjectObjects& objects, const std::string& projectFolder,
                 const std::string& generatedFolder, const std::string& managedFolder, bool hasScripts,
                 BuiltinStandIns& standIns, std::vector<std::string>& errors)
{
    // Stands in for an object description that has no fields. It is static so that it outlives
    // every transfer made from it, including those kept for the second component step.
    static const nlohmann::json kNoFields = nlohmann::json::object();
    ProjectResolver resolver(project, objects, standIns);
    auto makeTransfer = [&](const ObjectDescription& description)
    {
        auto transfer = std::make_unique<JSONRead>(
            description.fields != nullptr ? *description.fields : kNoFields, &resolver, description.label);
        // Project text may be built without a folder, and then the transfer is given none.
        if (!projectFolder.empty())
            transfer->SetTextFileFolder(projectFolder);
        transfer->SetGeneratedFolder(generatedFolder);
        return transfer;
    };
    auto collect = [&](JSONRead& transfer)
    {
        // Finish comes before the copy, so that errors it records are collected too.
        transfer.Finish();
        errors.insert(errors.end(), transfer.GetErrors().begin(), transfer.GetErrors().end());
    };

    // Everything but script components, which need the assemblies and their script assets' classes.
    std::vector<DeferredFill> deferred;
    for (size_t file = 0; file < project.files.size(); ++file)
    {
        resolver.SetCurrentFile(file);
        for (size_t index = 0; index < objects[file].size(); ++index)
        {
            const ObjectDescription& description = project.files[file].objects[index];
            if (IsScriptComponentClass(description.classID))
            {
                // Only the position is kept for now; the transfer is made once the script build
                // has started.
                deferred.push_back({file, index, nullptr});
                continue;
            }
            Object& object = *objects[file][index];
            std::unique_ptr<JSONRead> transfer = makeTransfer(description);
            // The filler is called without a test, so each class that gets this far needs one
            // recorded, those of the added default managers included.
            FindBuilderFiller(description.classID)(object, *transfer);
            FillBuilderExtraFields(object, *transfer);
            collect(*transfer);
        }
    }
    // Builds without scripts end here. With scripts, an error in the plain objects also ends the
    // fill, since the script manager and script assets filled above are what the script build
    // starts from. The checks run only if the filling gave no error.
    if (!hasScripts || !errors.empty())
    {
        if (errors.empty())
            CheckObjects(project, objects, errors);
        return errors.empty();
    }
    if (!StartScriptBuild(project, objects, !deferred.empty(), managedFolder, errors))
        return false;

    // Every component's engine fields and script first (making its instance), then every component's
    // script fields, which may refer to the instances of the others.
    for (DeferredFill& entry : deferred)
    {
        // The loop above left the resolver at the last file, and components may come from several
        // files, so both component loops set the file again for each entry. Otherwise a bare key
        // would be looked up in the wrong file.
        resolver.SetCurrentFile(entry.file);
        const ObjectDescription& description = project.files[entry.file].objects[entry.index];
        entry.transfer = makeTransfer(description);
        FindBuilderFiller(description.classID)(*objects[entry.file][entry.index], *entry.transfer);
    }
    for (DeferredFill& entry : deferred)
    {
        // By now each component has been through its first step, so a script field can refer to a
        // component that comes later in the list.
        resolver.SetCurrentFile(entry.file);
        FillBuilderExtraFields(*objects[entry.file][entry.index], *entry.transfer);
        collect(*entry.transfer);
    }
    // Unlike in the branch without scripts, this also runs when components gave errors, so both
    // kinds of message are reported at once.
    CheckObjects(project, objects, errors);
    return errors.empty();
}

// Places every object of every file before writing the first, because a reference may lead to a
// file that is written later. It carries on after an error to report as many as it can; the caller
// drops the files if there was one.
bool WriteFiles(const ProjectDescription& project, ProjectObjects& objects, const BuiltinStandIns& standIns,
                std::vector<BuiltDataFile>& files, std::vector<std::string>& errors)
{
    ObjectLocations locations;
    for (const auto& [standIn, fileID] : standIns)
        locations.emplace(standIn, std::make_pair(project.files.size(), fileID));
    for (size_t file = 0; file < project.files.size(); ++file)
    {
        for (size_t index = 0; index < objects[file].size(); ++index)
            locations.emplace(objects[file][index]->GetInstanceID(),
                              std::make_pair(file, project.files[file].objects[index].fileID));
    }

    for (size_t file = 0; file < project.files.size(); ++file)
    {
        const FileDescription& description = project.files[file];
        SerializedFile serialized;
        serialized.InitializeWrite(kTransferNoOptions);

        // Made anew for each file, because the external references and their numbering belong to
        // one file alone.
        WriteContext context;
        context.project = &project;
        context.locations = &locations;
        context.fileIndex = file;
        context.file = &serialized;
        context.errors = &errors;
        // Declared after the context and the serialized file, so it is destroyed before them and
        // the hook never holds a pointer to either once they are gone.
        ScopedWriteHooks hooks(context);

        // In ID order, so that the data lies in the order of the object table.
        std::vector<size_t> order(description.objects.size());
        // Positions are sorted, not the objects, since the descriptions and the objects must keep
        // their common order. File IDs 5, 1, 3 give the writing order 1, 2, 0.
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b)
                  { return description.objects[a].fileID < description.objects[b].fileID; });
        const std::string imageName =
            description.name + "." + kResourceImageExtensions[kStreamingResourceImage];
        // Shared by all streamed objects of this file, and stays empty if there are none, in which
        // case no image file is produced.
        std::vector<UInt8> streamingImage;
        for (size_t index : order)
        {
            context.currentObject = &description.objects[index];
            Object& object = *objects[file][index];
            // Must come before WriteObject: the bulk data is moved to the image first, so that the
            // object is written with its place in the image.
            if (BuilderStreamFunction stream = FindBuilderStreamedData(object.GetClassID()))
                stream(object, imageName, streamingImage);
            // References inside the object pass through the hook, which adds its errors to the
            // list by itself, whatever this call returns.
            if (!serialized.WriteObject(object, description.objects[index].fileID))
                errors.push_back(description.objects[index].label + ": writing the object failed");
        }
        BuiltDataFile built;
        built.name = description.name;
        // Only done after the last object, because any object may still add an external reference
        // to the file.
        if (!serialized.WriteToMemory(built.bytes))
            errors.push_back(project.sourceName + ": file \"" + description.name +
                             "\": writing the file failed");
        files.push_back(std::move(built));
        // The bulk data that streamed objects refer to by offset, beside its file.
        if (!streamingImage.empty())
            files.push_back(BuiltDataFile{imageName, std::move(streamingImage)});
    }
    return errors.empty();
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<UInt8>& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    if (!stream)
        return false;
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may only reach the disk on closing, so the stream is closed before its state
    // is tested. Testing earlier could miss a full disk.
    stream.close();
    return !stream.fail();
}
} // namespace

// Runs one build from text to bytes in memory. `sourceName` is used in messages, and
// `projectFolder` may be empty. The returns before the objects are produced need no clean-up;
// after that point all paths go through DestroyObjects.
DataBuildResult BuildData(const std::string& projectText, const std::string& sourceName,
                          const std::string& projectFolder, const DataBuildOptions& options)
{
    InitializeDataBuilderEngine();
    DataBuildResult result;
    // Reading a tag manager registers its tags; every build starts from the defaults.
    RegisterDefaultTagsAndLayerMasks();

    ProjectDescription project;
    if (!ParseProjectDescription(projectText, sourceName, project, result.errors))
        return result;
    // Managers are added before the file IDs are assigned, so that they are numbered by the same
    // rules as the described objects.
    if (options.addMissingPreloadedManagers)
        AddMissingPreloadedManagers(project);
    if (options.addMissingLevelManagers)
        AddMissingLevelManagers(project);
    // Every file is numbered even after one has failed, so that all numbering errors show up
    // together.
    for (FileDescription& file : project.files)
        AssignFileIDs(file, result.errors);
    if (!result.errors.empty())
        return result;

    // Decided from the class IDs alone, before any object exists, so a project without scripts
    // never needs the managed assemblies or the scripting runtime.
    std::string scriptObject;
    const bool hasScripts = ProjectHasScriptObjects(project, scriptObject);
    if (hasScripts)
    {
        std::string error;
        if (options.managedFolder.empty())
            error = "the project has script objects (" + scriptObject +
                    "), which need the managed assemblies: give the Managed folder (--managed DIR)";
        else if (!StartBuilderScriptingRuntime(options.managedFolder, error))
            error = project.sourceName + ": " + error;
        if (!error.empty())
        {
            result.errors.push_back(error);
            return result;
        }
    }

    ProjectObjects objects;
    BuiltinStandIns standIns;
    if (ProduceObjects(project, objects, result.errors) &&
        FillObjects(project, objects, projectFolder, options.generatedFolder, options.managedFolder,
                    hasScripts, standIns, result.errors))
        WriteFiles(project, objects, standIns, result.files, result.errors);
    // Runs whether or not the steps succeeded. The files hold their own bytes by now, so the
    // objects are no longer needed.
    DestroyObjects(objects);
    // Repeated after the build, so that tags read from this project's tag manager do not stay
    // registered in the process.
    RegisterDefaultTagsAndLayerMasks();

    result.succeeded = result.errors.empty();
    // Files may have been added before a later one failed; a partial set is not handed out.
    if (!result.succeeded)
        result.files.clear();
    else
    {
        // Counts the default managers added above along with the described objects.
        for (const FileDescription& file : project.files)
            result.objectCount += file.objects.size();
    }
    return result;
}

// Builds completely in memory first and touches the output folder only if that succeeded, so a
// project with errors leaves earlier output as it was. The files are then written under temporary
// names and renamed together at the end.
DataBuildResult BuildDataFolder(const std::string& projectPath, const std::string& outputFolder,
                                const DataBuildOptions& options)
{
    std::ifstream stream(projectPath, std::ios::binary);
    if (!stream)
    {
        DataBuildResult result;
        result.errors.push_back(projectPath + ": the project description cannot be read");
        return result;
    }
    std::ostringstream text;
    text << stream.rdbuf();
    std::string projectFolder = std::filesystem::path(projectPath).parent_path().string();
    // A bare name such as "project.json" has an empty parent path. It is replaced by the current
    // folder, because FillObjects takes an empty folder to mean that there is none.
    if (projectFolder.empty())
        projectFolder = ".";
    DataBuildOptions buildOptions = options;
    std::error_code missing;
    const std::filesystem::path defaultManaged = std::filesystem::path(outputFolder) / "Managed";
    // A folder given in the options wins. Otherwise "Managed" inside the output folder is used if
    // it exists: output "out/Data" gives "out/Data/Managed". The error code overload makes a
    // missing folder plain false, with no exception.
    if (buildOptions.managedFolder.empty() && std::filesystem::is_directory(defaultManaged, missing))
        buildOptions.managedFolder = defaultManaged.string();
    DataBuildResult result = BuildData(text.str(), projectPath, projectFolder, buildOptions);
    if (!result.succeeded)
        return result;

    namespace fs = std::filesystem;
    std::error_code failure;
    // A folder that already exists is not an error here.
    fs::create_directories(outputFolder, failure);
    if (failure)
    {
        result.errors.push_back(outputFolder + ": the output folder cannot be made (" + failure.message() +
                                ")");
        result.succeeded = false;
        return result;
    }
    const fs::path folder(outputFolder);
    std::vector<fs::path> temporaries;
    bool written = true;
    for (const BuiltDataFile& file : result.files)
    {
        const fs::path temporary = folder / (file.name + ".partial");
        // Noted before the write, so that a half-written file is also removed at the end. The
        // positions match those of result.files, which the renaming relies on.
        temporaries.push_back(temporary);
        if (!WriteBytes(temporary, file.bytes))
        {
            result.errors.push_back((folder / file.name).string() + ": the file cannot be written");
            written = false;
            break;
        }
    }
    // Starts only when every file has been written in full. Source and target are in the same
    // folder, so each rename stays on one volume, and it replaces a file left by an earlier build.
    for (size_t i = 0; written && i < result.files.size(); ++i)
    {
        fs::rename(temporaries[i], folder / result.files[i].name, failure);
        if (failure)
        {
            result.errors.push_back((folder / result.files[i].name).string() +
                                    ": the file cannot be written (" + failure.message() + ")");
            written = false;
        }
    }
    // After a successful run the temporary names no longer exist, and removing a missing file is
    // not an error. After a failure this clears what is left; its outcome does not affect the
    // result.
    for (const fs::path& temporary : temporaries)
        fs::remove(temporary, failure);
    result.succeeded = written;
    return result;
}
