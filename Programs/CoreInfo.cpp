// quelt-core-info: starts the engine core the way the player's no-graphics start-up does (classes,
// message identifiers, manager context, default tags and layers), prints what it registered, cleans
// up and exits 0.
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/Player.h"
#include <cstdio>

namespace
{
// Prints what the engine core holds once it is started, as four text tables: classes, messages,
// manager slots, then tags and layers. The printers change nothing; they read global registries
// that main fills beforehand, so they make sense only between its initialisation calls and its
// cleanup. Each table is written straight to standard output, with its totals beside it where it
// has any.
void PrintClassTable()
{
    const auto& classes = Object::GetRegisteredClasses();
    int placeholders = 0;
    std::printf("Registered classes: %zu\n", classes.size());
    std::printf("  %4s  %-26s %-26s %s\n", "ID", "Class", "Base", "Kind");
    for (const auto& [classID, record] : classes)
    {
        const char* base = record.base ? record.base->className.c_str() : "-";
        // A root class has no base record. The "-" and -1 made here only keep the formatting below
        // valid, since such a row prints "none" instead.
        const int baseID = record.base ? record.base->classID : -1;
        char baseText[64];
        // A name too long for the buffer is cut, not overrun.
        std::snprintf(baseText, sizeof(baseText), "%s (%d)", base, baseID);
        std::printf("  %4d  %-26s %-26s %s%s\n", classID, record.className.c_str(),
                    record.base ? baseText : "none", record.isAbstract ? "abstract" : "concrete",
                    record.isPlaceholder ? ", placeholder" : "");
        placeholders += record.isPlaceholder ? 1 : 0;
    }
    std::printf("Placeholder classes: %d; maximum class ID slots: %u\n\n", placeholders,
                static_cast<unsigned>(Object::GetMaximumClassID()));
}

void PrintMessages()
{
    const MessageHandler& handler = Quelt::GameObject::GetMessageHandler();
    std::printf("Messages numbered by the handler: %d\n", handler.GetMessageCount());
    for (int messageID = 0; messageID < handler.GetMessageCount(); ++messageID)
        std::printf("  %2d  %s\n", messageID, handler.MessageIDToName(messageID));
    int notifications = 0;
    // Walks the registered identifiers, not the handler's numbering, so this total is counted
    // independently of the list above.
    for (const MessageIdentifier* identifier : MessageIdentifier::GetRegisteredMessages())
        notifications += identifier->HasOption(MessageIdentifier::kUseNotificationManager) ? 1 : 0;
    std::printf("Notification messages: %d\n\n", notifications);
}

void PrintManagerSlots()
{
    std::printf("Manager context slots: %d\n", static_cast<int>(ManagerContext::kManagerCount));
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        std::printf("  %2d  %-22s expects class %d\n", slot, ManagerContext::GetSlotClassName(slot),
                    static_cast<int>(GetManagerContext().m_ManagerClassIDs[slot]));
    std::printf("\n");
}

void PrintTagsAndLayers()
{
    std::printf("Tags:\n");
    for (UInt32 tag = 0; tag < 8; ++tag)
    {
        // An unnamed tag comes back as an empty string and is left out, so the printed numbers may
        // have gaps; the layers below are treated alike.
        const std::string name = TagToString(tag);
        if (!name.empty())
            std::printf("  %u  %s\n", static_cast<unsigned>(tag), name.c_str());
    }
    std::printf("Layers:\n");
    for (UInt32 layer = 0; layer < 32; ++layer)
    {
        const std::string name = LayerToString(layer);
        if (!name.empty())
            std::printf("  %2u  %s\n", static_cast<unsigned>(layer), name.c_str());
    }
}
} // namespace

// The order matters: classes are registered before they are initialised, and the printers run
// after the last step that fills a table.
int main()
{
    // Every area's classes, as the player registers them; the rows left are placeholders.
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Quelt::GameObject::InitializeMessageIdentifiers();
    ManagerContext::InitializeClasses();
    RegisterDefaultTagsAndLayerMasks();
    Object::CallInitializeClass();
    Quelt::GameObject::InitializeMessageHandlers();

    PrintClassTable();
    PrintMessages();
    PrintManagerSlots();
    PrintTagsAndLayers();

    // Must stay behind the last printer, which still reads class records and message identifiers.
    Object::CleanupAllClasses();
    MessageIdentifier::Cleanup();
    return 0;
}
