// The engine started once with the classes these tests use, and the time manager they read.
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/RenderLoopRegistration.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/LineAndTextRegistration.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Input/InputRegistration.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Transform/Transform.h"
#include "tests/MiscFilters/MiscFiltersTestSupport.h"
#include "tests/Support/EngineStartup.h"

#include <cstdarg>

namespace
{
// Starts the engine classes for the whole test program and builds the game objects and the font
// that its tests use. gtest runs SetUp before the first test and TearDown after the last, so the
// two helpers belong inside tests and not in static initialisers. The font is built on first use
// and then shared, so a test that changed it would affect the later ones.
class MiscFiltersEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartEngineClasses(
            []
            {
                RegisterTransformClasses();
                RegisterMiscTimeClasses();
                RegisterInputClasses();
                RegisterGraphicsClasses();
                RegisterMaterialsClasses();
                RegisterCameraClasses();
                RegisterMeshClasses();
                RegisterFontClasses();
                RegisterRenderLoopClasses();
                RegisterLineAndTextClasses();
            });
        // Produce looks the class up by its ID, so this has to follow the registrations above.
        TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    }
    void TearDown() override { Object::CleanupAllClasses(); }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new MiscFiltersEnvironment);
} // namespace

Quelt::GameObject& MakeGameObject(const char* component, ...)
{
    Quelt::GameObject* gameObject = CreateGameObject("Test", "Transform", nullptr);
    va_list names;
    va_start(names, component);
    // A null first name gives an object with just a transform, and the rest of the list is not
    // read.
    if (component != nullptr)
    {
        std::string error;
        // EXPECT is used because gtest's ASSERT macros return without a value, which a function
        // returning a reference cannot do.
        EXPECT_NE(AddComponent(*gameObject, component, &error), nullptr) << error;
        for (const char* name = va_arg(names, const char*); name != nullptr;
             name = va_arg(names, const char*))
            EXPECT_NE(AddComponent(*gameObject, name, &error), nullptr) << error;
    }
    va_end(names);
    return *gameObject;
}

Font& TestFont()
{
    static Font* s_Font = nullptr;
    if (s_Font != nullptr)
        return *s_Font;
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font)));
    font->Reset();
    font->m_GridFont = false;
    font->m_LineSpacing = 20.0f;
    // The range runs through the character codes, so it also covers the six signs between Z and a,
    // 58 glyphs in all.
    for (unsigned c = 'A'; c <= 'z'; ++c)
    {
        Font::CharacterInfo glyph;
        glyph.index = c;
        glyph.width = 10.0f;
        glyph.vert = Rectf(1.0f, -16.0f, 8.0f, 14.0f);
        glyph.uv = Rectf(0.25f, 0.5f, 0.125f, 0.0625f);
        glyph.flipped = c == 'F';
        font->m_CharacterRects.push_back(glyph);
    }
    Font::CharacterInfo space;
    space.index = ' ';
    space.width = 5.0f;
    font->m_CharacterRects.push_back(space);
    font->m_KerningValues.push_back({Font::KerningPair('A', 'V'), -3.0f});
    // Comes after the glyphs and the kerning pair are filled in, so the font wakes with its
    // complete data.
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    s_Font = font;
    return *font;
}
