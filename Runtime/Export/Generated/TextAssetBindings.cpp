// Native bodies of the QueltEngine.TextAsset internal calls (table: TextAsset.bindings). A destroyed
// asset raises the null-reference exception.
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"

#include <cstring>

// The text read as a NUL-terminated UTF-8 string: a text holding NUL ends at the first one.
MonoString* TextAsset_Get_Custom_PropText(Reference<TextAsset> self)
{
    return MonoStringNew(self.GetReference().GetScript().c_str());
}

// Every byte of the text, NUL bytes included.
MonoArray* TextAsset_Get_Custom_PropBytes(Reference<TextAsset> self)
{
    const std::string& script = self.GetReference().GetScript();
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), script.size());
    if (!script.empty())
        std::memcpy(mono_array_addr(array, char, 0), script.data(), script.size());
    return array;
}
