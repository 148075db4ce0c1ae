// Native bodies of the GUIStyle internal calls (table: GUIStyle.bindings). The managed style's fields
// are read by name (offsets found once per class), its states and offsets through their own fields.
// Records released by a finalizer are deleted on the main thread at the next style call there.
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/GUITextureDrawing.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include <mono/metadata/object.h>

#include <mutex>
#include <vector>

// The argument records, laid out as their managed structs.
struct MonoInternal_DrawArguments
{
    MonoString* text;
    MonoObject* image;
    // This is the native record itself, not the managed style object, so the drawing call needs no
    // slot lookup, only the null check in StyleOf.
    GUIStyle* target;
    Rectf position;
};

struct MonoInternal_DrawWithTextSelectionArguments
{
    // Here the record comes first, while MonoInternal_DrawArguments puts text and image before it.
    // Reordering either struct without its managed twin would make the fields read each other's
    // bytes.
    GUIStyle* target;
    MonoString* text;
    MonoObject* image;
    Rectf position;
    SInt32 firstPos;
    SInt32 lastPos;
    ColorRGBAf cursorColor;
    ColorRGBAf selectionColor;
};

namespace
{
// Guards s_Released, which GUIStyle_CUSTOM_Cleanup fills, possibly on the finalizer thread, while
// DeleteReleasedStyles empties it on the main thread.
std::mutex s_ReleasedLock;
std::vector<GUIStyle*> s_Released;

// Deletes the records that finalizers handed over (main thread).
void DeleteReleasedStyles()
{
    std::vector<GUIStyle*> released;
    {
        std::lock_guard<std::mutex> lock(s_ReleasedLock);
        if (s_Released.empty())
            return;
        // The swap takes the whole batch and leaves the shared list empty, so no record can be
        // deleted twice. The deletes run after the lock is dropped, and a finalizer never has to
        // wait for style destructors.
        released.swap(s_Released);
    }
    for (GUIStyle* style : released)
        delete style;
}

// Returns the slot inside the managed object by reference, so that Init can store a new record in
// it and Cleanup can clear it.
GUIStyle*& NativeStyleSlot(MonoObject* style)
{
    return *reinterpret_cast<GUIStyle**>(&reinterpret_cast<MonoNativeRecordLayout*>(style)->nativeRecord);
}

// Used by the calls that receive the record pointer from managed code. They raise on null, whereas
// Internal_ApplyToCache quietly returns.
GUIStyle& StyleOf(GUIStyle* target)
{
    if (target == nullptr)
        RaiseNullException("The GUIStyle has no native record (it was released)");
    return *target;
}

UTF16String TextOf(MonoString* text)
{
    if (text == nullptr)
        return UTF16String();
    // The length comes from the managed string in UTF-16 units, not from a search for a
    // terminator.
    return UTF16String(reinterpret_cast<const uint16_t*>(mono_string_chars(text)), mono_string_length(text));
}

// A managed texture as the engine texture it stands for; anything else (or nothing) is null.
Texture* TextureOf(MonoObject* image)
{
    if (image == nullptr)
        return nullptr;
    // The class is tested afterwards with IsDerivedFrom, so any texture subclass is accepted, and
    // a wrapper for another kind of object yields null instead of a bad cast.
    Object* object = ResolveWrapper(image, -1);
    return object != nullptr && object->IsDerivedFrom(ClassID(Texture)) ? static_cast<Texture*>(object)
                                                                        : nullptr;
}

// Byte offsets of named fields inside objects of one managed class.
struct FieldOffsets
{
    // The class the offsets were computed for; null until the first Resolve.
    MonoClass* klass = nullptr;
    std::vector<uint32_t> offsets;

    // Looks the names up only when the object's class differs from the previous one. The names are
    // not part of that test, so one FieldOffsets has to be given the same name table every time.
    // Two classes used in turn would repeat the lookup on each switch.
    void Resolve(MonoObject* object, const char* const* names, size_t count)
    {
        MonoClass* objectClass = mono_object_get_class(object);
        if (objectClass == klass)
            return;
        klass = objectClass;
        offsets.assign(count, 0);
        for (size_t i = 0; i < count; ++i)
        {
            MonoClassField* field = mono_class_get_field_from_name(objectClass, names[i]);
            // Offset 0 marks a field the class does not have. It cannot clash with a real instance
            // field, because every managed object starts with its header.
            offsets[i] = field != nullptr ? mono_field_get_offset(field) : 0;
        }
    }
    // Needs a preceding Resolve for the same object's class, and i below the count given there. A
    // missing field reads as T(): null for a pointer, 0 for a number.
    template <class T> T Read(MonoObject* object, size_t i) const
    {
        if (offsets[i] == 0)
            return T();
        T value;
        // Copies exactly sizeof(T) bytes, so T has to match the managed field's size; a wider type
        // would pull in the neighbouring field.
        std::memcpy(&value, reinterpret_cast<const char*>(object) + offsets[i], sizeof(T));
        return value;
    }
};

// The order is a contract with GUIStyle_CUSTOM_Internal_ApplyToCache, which reads by position: 0
// to 7 are the states, 8 to 11 the rect offsets, 12 the font and 13 to 22 the plain values.
// Inserting a name in the middle shifts every index after it.
const char* const kStyleFields[] = {
    "m_Normal",     "m_Hover",      "m_Active",      "m_Focused",  "m_OnNormal",      "m_OnHover",
    "m_OnActive",   "m_OnFocused",  "m_Border",      "m_Margin",   "m_Padding",       "m_Overflow",
    "m_Font",       "m_Alignment",  "m_WordWrap",    "m_Clipping", "m_ImagePosition", "m_ContentOffset",
    "m_ClipOffset", "m_FixedWidth", "m_FixedHeight", "m_FontSize", "m_FontStyle"};
const char* const kStateFields[] = {"m_Background", "m_TextColor"};
// Left, right, top, bottom, matching indexes 0 to 3 in ConvertRectOffset.
const char* const kOffsetFields[] = {"m_Left", "m_Right", "m_Top", "m_Bottom"};

// One cache for each kind of managed object. With a single shared one, going from a style to its
// states and back would change the class and repeat the name lookups every time.
FieldOffsets s_StyleOffsets, s_StateOffsets, s_RectOffsets;

// A state's background keeps only an engine 2-D texture (by instance ID).
void ConvertStyleState(MonoObject* managed, GUIStyleState& state)
{
    // Reset first, so a null managed state gives defaults and not the values of an earlier
    // conversion.
    state = GUIStyleState();
    if (managed == nullptr)
        return;
    s_StateOffsets.Resolve(managed, kStateFields, 2);
    MonoObject* background = s_StateOffsets.Read<MonoObject*>(managed, 0);
    Object* object = background != nullptr ? ResolveWrapper(background, -1) : nullptr;
    state.background = object != nullptr && object->IsDerivedFrom(ClassID(Texture2D))
                           ? static_cast<Texture2D*>(object)
                           : nullptr;
    state.textColor = s_StateOffsets.Read<ColorRGBAf>(managed, 1);
}

void ConvertRectOffset(MonoObject* managed, RectOffset& offset)
{
    // As with the states, a null managed object leaves default offsets, not stale ones.
    offset = RectOffset();
    if (managed == nullptr)
        return;
    s_RectOffsets.Resolve(managed, kOffsetFields, 4);
    offset.left = s_RectOffsets.Read<SInt32>(managed, 0);
    offset.right = s_RectOffsets.Read<SInt32>(managed, 1);
    offset.top = s_RectOffsets.Read<SInt32>(managed, 2);
    offset.bottom = s_RectOffsets.Read<SInt32>(managed, 3);
}
} // namespace

void GUIStyle_CUSTOM_Init(MonoObject* self)
{
    // Only Init and Internal_ApplyToCache empty the queue; the drawing and measuring calls do not.
    // Both delete records, so neither belongs on the finalizer thread.
    DeleteReleasedStyles();
    GUIStyle*& slot = NativeStyleSlot(self);
    // A repeated Init keeps the existing record, so nothing leaks and pointers already handed to
    // managed code stay valid.
    if (slot == nullptr)
        slot = new GUIStyle();
}

// Runs on the finalizer thread too: the record is only queued, and the pointer cleared, so a second
// call finds nothing to release.
void GUIStyle_CUSTOM_Cleanup(MonoObject* self)
{
    // Bound by reference so that the assignment below clears the managed object's own field, not a
    // local copy.
    GUIStyle*& slot = NativeStyleSlot(self);
    GUIStyle* style = slot;
    slot = nullptr;
    if (style == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_ReleasedLock);
    s_Released.push_back(style);
}

// Copies the managed style's fields into its native record. The drawing and measuring calls get
// only that record, so a change to these managed fields reaches them once this has run.
void GUIStyle_CUSTOM_Internal_ApplyToCache(MonoObject* managed)
{
    if (managed == nullptr)
        RaiseNullException("The GUIStyle is null");
    DeleteReleasedStyles();
    GUIStyle* target = NativeStyleSlot(managed);
    // A style that was never initialized or is already released has nothing to update, and that is
    // not an error here.
    if (target == nullptr)
        return;
    GUIStyle& style = *target;
    // The sizeof division gives the table's length, 23, so the offsets grow with the table.
    s_StyleOffsets.Resolve(managed, kStyleFields, sizeof(kStyleFields) / sizeof(kStyleFields[0]));
    // Listed in the order of the first eight names in kStyleFields; the loop pairs them by index,
    // so i = 5 reads m_OnHover into m_OnHover.
    GUIStyleState* states[8] = {&style.m_Normal,   &style.m_Hover,   &style.m_Active,   &style.m_Focused,
                                &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    for (size_t i = 0; i < 8; ++i)
        ConvertStyleState(s_StyleOffsets.Read<MonoObject*>(managed, i), *states[i]);
    RectOffset* offsets[4] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    // The rect offsets start at index 8: i = 2 reads entry 10, m_Padding, into the third target,
    // which is m_Padding too.
    for (size_t i = 0; i < 4; ++i)
        ConvertRectOffset(s_StyleOffsets.Read<MonoObject*>(managed, 8 + i), *offsets[i]);
    MonoObject* font = s_StyleOffsets.Read<MonoObject*>(managed, 12);
    Object* fontObject = font != nullptr ? ResolveWrapper(font, -1) : nullptr;
    // A missing or destroyed font, or an object of another class, clears the font rather than
    // keeping the previous one.
    style.m_Font = fontObject != nullptr && fontObject->IsDerivedFrom(ClassID(Font))
                       ? static_cast<Font*>(fontObject)
                       : nullptr;
    style.m_Alignment = s_StyleOffsets.Read<SInt32>(managed, 13);
    // A managed bool field takes one byte, so it is read as UInt8 and turned into a bool by
    // comparison.
    style.m_WordWrap = s_StyleOffsets.Read<UInt8>(managed, 14) != 0;
    style.m_Clipping = s_StyleOffsets.Read<SInt32>(managed, 15);
    style.m_ImagePosition = s_StyleOffsets.Read<SInt32>(managed, 16);
    style.m_ContentOffset = s_StyleOffsets.Read<Vector2f>(managed, 17);
    style.m_ClipOffset = s_StyleOffsets.Read<Vector2f>(managed, 18);
    style.m_FixedWidth = s_StyleOffsets.Read<float>(managed, 19);
    style.m_FixedHeight = s_StyleOffsets.Read<float>(managed, 20);
    style.m_FontSize = s_StyleOffsets.Read<SInt32>(managed, 21);
    style.m_FontStyle = s_StyleOffsets.Read<SInt32>(managed, 22);
}

float GUIStyle_CUSTOM_Internal_GetLineHeight(void* target)
{
    return StyleOf(static_cast<GUIStyle*>(target)).GetLineHeight();
}

void GUIStyle_CUSTOM_Internal_Draw(MonoInternal_DrawArguments& arguments, MonoBoolean isHover,
                                   MonoBoolean isActive, MonoBoolean on, MonoBoolean hasKeyboardFocus)
{
    StyleOf(arguments.target)
        .Draw(arguments.position, TextOf(arguments.text), TextureOf(arguments.image), isHover, isActive, on,
              hasKeyboardFocus);
}

void GUIStyle_CUSTOM_Internal_DrawWithTextSelection(MonoInternal_DrawWithTextSelectionArguments& arguments,
                                                    MonoBoolean isHover, MonoBoolean isActive, MonoBoolean on,
                                                    MonoBoolean hasKeyboardFocus,
                                                    MonoBoolean drawSelectionAsComposition)
{
    // The selection range goes through as the script gave it: firstPos and lastPos are neither
    // ordered nor clamped here.
    StyleOf(arguments.target)
        .DrawWithTextSelection(arguments.position, TextOf(arguments.text), TextureOf(arguments.image),
                               isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition,
                               arguments.firstPos, arguments.lastPos, arguments.cursorColor,
                               arguments.selectionColor);
}

void GUIStyle_CUSTOM_Internal_DrawCursor(void* target, Rectf& position, MonoString* text,
                                         Reference<Texture> image, SInt32 pos, ColorRGBAf& cursorColor)
{
    // The image goes through TextureOf by its wrapper instead of GetReference, so a missing or
    // destroyed image counts as none and does not raise. The measuring calls below treat their
    // image the same way.
    StyleOf(static_cast<GUIStyle*>(target))
        .DrawCursor(position, TextOf(text), TextureOf(image.GetScriptingObject()), pos, cursorColor);
}

void GUIStyle_CUSTOM_Internal_GetCursorPixelPosition(void* target, Rectf& position, MonoString* text,
                                                     Reference<Texture> image, SInt32 cursorStringIndex,
                                                     Vector2f& value)
{
    value = StyleOf(static_cast<GUIStyle*>(target))
                .GetCursorPixelPosition(position, TextOf(text), TextureOf(image.GetScriptingObject()),
                                        cursorStringIndex);
}

// The reverse of Internal_GetCursorPixelPosition: takes a pixel position and answers with a string
// index.
SInt32 GUIStyle_CUSTOM_Internal_GetCursorStringIndex(void* target, Rectf& position, MonoString* text,
                                                     Reference<Texture> image, Vector2f& cursorPixelPosition)
{
    return StyleOf(static_cast<GUIStyle*>(target))
        .GetCursorStringIndex(position, TextOf(text), TextureOf(image.GetScriptingObject()),
                              cursorPixelPosition);
}

void GUIStyle_CUSTOM_Internal_CalcSize(void* target, MonoString* text, Reference<Texture> image,
                                       Vector2f& value)
{
    value =
        StyleOf(static_cast<GUIStyle*>(target)).CalcSize(TextOf(text), TextureOf(image.GetScriptingObject()));
}

float GUIStyle_CUSTOM_Internal_CalcHeight(void* target, MonoString* text, Reference<Texture> image,
                                          float width)
{
    return StyleOf(static_cast<GUIStyle*>(target))
        .CalcHeight(TextOf(text), TextureOf(image.GetScriptingObject()), width);
}

void GUIStyle_CUSTOM_Internal_CalcMinMaxWidth(void* target, MonoString* text, Reference<Texture> image,
                                              float* minWidth, float* maxWidth)
{
    // The style is checked before either width can be written, so a released style raises with
    // both outputs untouched.
    StyleOf(static_cast<GUIStyle*>(target))
        .CalcMinMaxWidth(TextOf(text), TextureOf(image.GetScriptingObject()), minWidth, maxWidth);
}

// Sets state shared by all styles, not a field of one. A null, destroyed or non-font argument sets
// the default font to null.
void GUIStyle_CUSTOM_SetDefaultFont(Reference<Font> font)
{
    Object* object = font.IsNull() ? nullptr : ResolveWrapper(font.GetScriptingObject(), -1);
    GUIStyle::SetDefaultFont(
        object != nullptr && object->IsDerivedFrom(ClassID(Font)) ? static_cast<Font*>(object) : nullptr);
}

// The blink period of this platform, in seconds.
float GUISettings_CUSTOM_Internal_GetCursorFlashSpeed()
{
    return 2.0f;
}

// ---- Graphics ----
struct MonoInternalDrawTextureArguments
{
    Rectf screenRect;
    MonoObject* texture;
    Rectf sourceRect;
    SInt32 leftBorder;
    SInt32 rightBorder;
    SInt32 topBorder;
    SInt32 bottomBorder;
    // A packed ColorRGBA32, unlike the ColorRGBAf values in the text selection record; swapping
    // the type would move mat away from its place in the managed struct.
    ColorRGBA32 color;
    MonoObject* mat;
};

// Destroyed or missing objects pass as none.
void Graphics_CUSTOM_DrawTexture(MonoInternalDrawTextureArguments& arguments)
{
    // The material gets the same treatment as a texture in TextureOf: resolved first, then tested
    // by class before the cast further down, with null for anything unsuitable.
    Object* material = arguments.mat != nullptr ? ResolveWrapper(arguments.mat, -1) : nullptr;
    DrawGUITexture(arguments.screenRect, TextureOf(arguments.texture), arguments.sourceRect,
                   arguments.leftBorder, arguments.rightBorder, arguments.topBorder, arguments.bottomBorder,
                   arguments.color,
                   material != nullptr && material->IsDerivedFrom(Quelt::Material::GetClassIDStatic())
                       ? static_cast<Quelt::Material*>(material)
                       : nullptr);
}

// ---- GUI: the style drawer's GUI-wide state ----
void GUI_CUSTOM_Internal_SetEnabled(MonoBoolean enab)
{
    GUIStyle::SetEnabled(enab != 0);
}

void GUI_CUSTOM_Internal_UpdateColors(ColorRGBAf& color, ColorRGBAf& bgColor, ColorRGBAf& contentColor)
{
    // All three are static GUIStyle state, so they hold for whichever style is drawn next and stay
    // until set again.
    GUIStyle::SetColor(color);
    GUIStyle::SetBackgroundColor(bgColor);
    GUIStyle::SetContentColor(contentColor);
}

MonoObject* GUI_Get_Custom_PropBlitMaterial()
{
    return ObjectToMonoObjectImpl(GUIStyle::GetGUIBlitMaterial());
}

MonoObject* GUI_Get_Custom_PropBlendMaterial()
{
    return ObjectToMonoObjectImpl(GUIStyle::GetGUIBlendMaterial());
}

// No editor windows on this platform.
void GUI_CUSTOM_InternalRepaintEditorWindow() {}

// A press on a scrollbar's trough pages on this platform.
MonoBoolean GUI_Get_Custom_PropUsePageScrollbars()
{
    return true;
}

// ---- GUIClip: the clip texture's visible rectangle ----
void GUIClip_CUSTOM_SetGUIClipRect(Rectf& r)
{
    GUIStyle::SetGUIClipRect(r);
}

// ---- GUIUtility: the built-in skin ----
namespace
{
// Instance IDs of the skins the GUI can fall back on; only the first (the built-in skin) is filled.
int s_SkinSlots[3] = {0, 0, 0};
} // namespace

// Makes sure slot 0 holds a live built-in skin, whatever number was asked for, then answers from
// the requested slot. With nothing filling slots 1 and 2, skinNo 0 can give a skin, while 1, 2, -1
// and 3 give null. The type argument is ignored.
MonoObject* GUIUtility_CUSTOM_Internal_LoadSkin(SInt32 skinNo, MonoReflectionType*)
{
    PPtr<MonoBehaviour> builtin = PPtr<MonoBehaviour>::FromInstanceID(s_SkinSlots[0]);
    // The cast resolves the ID to an object, so the skin is loaded both on first use and again if
    // the earlier one has since been destroyed.
    if (static_cast<MonoBehaviour*>(builtin) == nullptr)
    {
        // Asked on every GUI pass while there is no built-in skin: the name is made once.
        static const std::string kSkinName = "GameSkin/GameSkin.guiskin";
        Object* resource = GetBuiltinResourceManager().GetResource(ClassID(MonoBehaviour), kSkinName);
        // Storing 0 after a failed load leaves the slot empty, so the next call tries again.
        s_SkinSlots[0] = resource != nullptr ? resource->GetInstanceID() : 0;
    }
    // Slots outside the table, and empty slots, have no skin.
    if (skinNo < 0 || skinNo > 2 || s_SkinSlots[skinNo] == 0)
        return nullptr;
    // Looked up by ID once more, because a non-zero slot alone does not prove that its object
    // still exists.
    MonoBehaviour* skin = PPtr<MonoBehaviour>::FromInstanceID(s_SkinSlots[skinNo]);
    return skin != nullptr ? skin->GetInstance() : nullptr;
}
