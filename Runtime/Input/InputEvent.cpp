/*
 * Manages the event's one owned resource, a malloc'ed command name, through a shared duplicating
 * helper, while the other fields are copied by value.
 */
#include "Runtime/Input/InputEvent.h"
#include <cstdlib>
#include <cstring>

namespace
{
char* DuplicateString(const char* text)
{
    // Null stays null but "" becomes a one-byte copy, so no name and an empty name remain
    // distinct; a failed allocation also gives null.
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}
} // namespace

void InputEvent::Init()
{
    type = kIgnore;
    mousePosition = Vector2f(0.0f, 0.0f);
    delta = Vector2f(0.0f, 0.0f);
    button = 0;
    modifiers = 0;
    pressure = 0.0f;
    clickCount = 0;
    character = 0;
    keyCode = 0;
    // Frees what the pointer holds, so the constructor relies on the member's null initializer
    // having run first.
    std::free(commandName);
    commandName = nullptr;
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount),
      character(other.character), keyCode(other.keyCode), commandName(DuplicateString(other.commandName))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    SetCommandName(other.commandName);
    return *this;
}

InputEvent::~InputEvent()
{
    std::free(commandName);
}

void InputEvent::SetCommandName(const char* name)
{
    // Copying before freeing keeps the call valid when `name` is this event's own command name.
    char* copy = DuplicateString(name);
    std::free(commandName);
    commandName = copy;
}
