// Native bodies of the QueltEngine.PlayerPrefs internal calls (table: PlayerPrefs.bindings). The
// setters answer whether the value was written; a null key or value arrives as empty text.
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Input/PlayerPrefs.h"
