// Runtime/Misc/WebScripting.h
// Messages a host page hands to the scripts: each names a game object by its path, a method and one
// value. The queue is one process-wide object made on first use; the player loop delivers and empties
// it once a frame (ProcessSendMessages, at the web-message step). On Linux the input file's `page`
// records append to it (AppendMessage); nothing else does.
//
// Delivery, under the queue's mutex for its whole run (script code called during it runs with the mutex
// held; AppendMessage from that code waits on no one: the mutex is recursive): for each message in
// order, the active game object at the path (FindActiveTransformWithPath); none: the console line
// "SendMessage: object PATH not found!" and the value is not converted; found: the value converted and
// sent to the object's scripts with one argument; no receiver: "SendMessage: object PATH does not have
// receiver for function NAME!".
//
// Values: type 2 a boxed Int32, 3 a boxed Single, 4 a string ("" for a null one), 5 an object array of
// the elements converted the same way, anything else null. Nesting is cut off: a value at depth 11 or
// deeper (the message's value is depth 1) becomes null. Main thread for delivery; any thread appends.
// The queue lives here (Runtime/Misc/WebScripting.cpp), below the shell that fills it; the delivery and
// the conversion, which need the script runtime, live in Runtime/Mono/WebScripting.cpp.
#pragma once
#include "Runtime/Threads/Mutex.h"

#include <string>
#include <vector>

struct VariantValue
{
    enum Type
    {
        kNone = 0,
        kInt = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5
    };
    int type = kNone;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
    std::vector<VariantValue> array;
};

struct WebMessage
{
    std::string objectPath;
    std::string functionName;
    VariantValue value;
};

class WebScripting
{
public:
    static WebScripting& Get();
    void AppendMessage(const std::string& objectPath, const std::string& functionName,
                       const VariantValue& value);
    void ProcessSendMessages();
    size_t GetPendingCount();

private:
    WebScripting() = default;
    Mutex m_Mutex;
    std::vector<WebMessage> m_Messages;
};

// The managed form of a value, or null (main thread; a script domain must exist).
struct _MonoObject;
_MonoObject* VariantToMonoObject(const VariantValue& value);
