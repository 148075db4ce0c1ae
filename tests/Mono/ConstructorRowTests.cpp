// Constructor rows of the binding tables, end to end: the generator's output for
// Fixtures/Bindings/*.bindings is compiled into the QueltMonoConstructorRows fixture (C#) and into
// this test (registration), and the bodies below are the constructors' native sides.
#include "Libraries/RegisterMonoModules.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "tests/Mono/MonoTestRuntime.h"

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace MonoTestRuntime;

// The generated registrars: this only links when they carry the names of the naming rules.
void Register_QueltTest_CtorPlain__ctor();
// Besides the link check, the addresses of both registrars are compared with the registration
// table further down.
void Register_QueltTest_CtorProbe__ctor();

namespace
{
// One call of the native probe constructor. Names are copied into strings, so a record stays valid
// after the managed objects are collected.
struct ProbeCall
{
    std::string klass; // the class of the object under construction
    std::string name;
    int version;
};

// Filled by CtorProbe_CUSTOM_CtorProbe; the test clears it before each case to count that case's
// calls alone.
std::vector<ProbeCall> s_ProbeCalls;
// The collector does not treat pointers in this vector as references, so an entry does not keep
// its object alive.
std::vector<MonoObject*> s_PlainSelves; // read only while the caller still holds the object

// Registers the generated calls once per process, whichever test comes first. Each test that uses
// an extern constructor calls this before it, because the runtime looks the native body up by its
// registered name.
void RegisterFixtureCalls()
{
    static bool s_Registered = false;
    if (!s_Registered)
        RegisterAllStrippedInternalCalls();
    s_Registered = true;
}

// Copies an int field out of the object. The name must exist in the object's class or a base of
// it, and the field must be 32 bits wide to fit the local.
int IntField(MonoObject* object, const char* name)
{
    int value = 0;
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
    return value;
}

// Calls a static method of ConstructorCalls that takes no arguments and unboxes its int. After an
// exception or without a result it returns -1, which matches none of the expected values.
int InvokeInt(MonoImage* image, const char* method)
{
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeStatic(image, "ConstructorCalls", method, 0, nullptr, &exception);
    // Not an ASSERT, which needs a function returning void; the line below handles the failure.
    // The message is built only when the check fails, so a null exception is not passed to the
    // helpers.
    EXPECT_EQ(exception, nullptr) << ClassName(exception) << ": " << StringProperty(exception, "Message");
    return exception || !result ? -1 : *static_cast<int*>(mono_object_unbox(result));
}
} // namespace

// Native side of the extern constructor with arguments. The runtime passes the allocated object
// first and then the managed arguments. The body records the call and writes a field derived from
// `version`, so the managed caller can show that the write reached its object.
void CtorProbe_CUSTOM_CtorProbe(MonoObject* self, MonoString* name, SInt32 version)
{
    // The returned buffer belongs to the caller: it is copied into the record and then released
    // with mono_free. A null buffer is recorded as an empty name.
    char* text = mono_string_to_utf8(name);
    s_ProbeCalls.push_back({mono_class_get_name(mono_object_get_class(self)), text ? text : "", version});
    mono_free(text);
    // The object is allocated and its fields are writable: the native side binds itself here.
    int stored = version * 10 + 1;
    // Version 7 stores 71 and version 5 stores 51. The field is looked up from the object's actual
    // class; for a derived object the search goes on into the base that declares it.
    mono_field_set_value(self, mono_class_get_field_from_name(mono_object_get_class(self), "m_Version"),
                         &stored);
}

// Recording `self` is enough to show that the body ran, how often, and on which object.
void CtorPlain_CUSTOM_CtorPlain(MonoObject* self)
{
    s_PlainSelves.push_back(self);
}

TEST(MonoConstructorRows, ConstructorWithArgumentsRunsItsNativeBodyOnTheObjectUnderConstruction)
{
    RegisterFixtureCalls();
    MonoImage* image = LoadFixture("QueltMonoConstructorRows");
    ASSERT_NE(image, nullptr);
    const struct
    {
        const char* method;
        int result;
        const char* klass;
        const char* name;
        int version;
    } cases[] = {
        // `new CtorProbe("probe", 7)`: the field the native side wrote.
        {"NewProbe", 71, "CtorProbe", "probe", 7},
        // A derived class's `base("derived", 5)`: the native side sees the derived object, and the
        // derived constructor's body runs after it (4 + 51).
        {"NewDerived", 55, "DerivedProbe", "derived", 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.method);
        // Without this the single-call check below would also count the previous case.
        s_ProbeCalls.clear();
        EXPECT_EQ(InvokeInt(image, c.method), c.result);
        ASSERT_EQ(s_ProbeCalls.size(), 1u);
        // For the derived case this is the derived class's name, as the object has its final type
        // before the base constructor runs.
        EXPECT_EQ(s_ProbeCalls[0].klass, c.klass);
        EXPECT_EQ(s_ProbeCalls[0].name, c.name);
        EXPECT_EQ(s_ProbeCalls[0].version, c.version);
    }
}

// The engine makes a script instance by allocating it and running its default constructor, which
// chains to the extern constructor of its base as MonoBehaviour's does.
TEST(MonoConstructorRows, ParameterlessConstructorRunsWhenTheHostRunsTheDefaultConstructor)
{
    RegisterFixtureCalls();
    MonoImage* image = LoadFixture("QueltMonoConstructorRows");
    ASSERT_NE(image, nullptr);
    MonoClass* klass = mono_class_from_name(image, "QueltTest", "ScriptLike");
    ASSERT_NE(klass, nullptr);
    // Zero parameters selects the default constructor.
    MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", 0);
    ASSERT_NE(constructor, nullptr);

    s_PlainSelves.clear();
    // mono_object_new only allocates. No constructor runs until the invoke below, so any recorded
    // call comes from there.
    MonoObject* instance = mono_object_new(Domain(), klass);
    ASSERT_NE(instance, nullptr);
    MonoObject* exception = nullptr;
    mono_runtime_invoke(constructor, instance, nullptr, &exception);
    ASSERT_EQ(exception, nullptr) << ClassName(exception) << ": " << StringProperty(exception, "Message");
    // The chain must reach the native body exactly once.
    ASSERT_EQ(s_PlainSelves.size(), 1u);
    // `instance` is still held on this stack, so the recorded pointer can be compared.
    EXPECT_EQ(s_PlainSelves[0], instance);
    // C# compiles field initializers into the derived constructor, so 3 shows that it ran as well
    // as its base.
    EXPECT_EQ(IntField(instance, "m_Field"), 3) << "the derived field initializer did not run";

    // And from managed code with `new`.
    s_PlainSelves.clear();
    EXPECT_EQ(InvokeInt(image, "NewScriptLike"), 3);
    // Only the count is checked: nothing here holds the object that managed code created, so its
    // pointer is not read.
    EXPECT_EQ(s_PlainSelves.size(), 1u);
}

// Compares the generated registration table with the names, registrars and bodies it should carry,
// then asks the runtime which body it would call for each compiled constructor.
TEST(MonoConstructorRows, RegisteredAsDotCtorUnderTheConstructorBodyNames)
{
    RegisterFixtureCalls();
    size_t count = 0;
    const InternalCallRegistration* registrations = GetInternalCallRegistrations(count);
    // Fatal because the loop below indexes `expected` by this count; a longer table would read
    // past its end.
    ASSERT_EQ(count, 2u);
    // In the order of the registration table, since the two are compared index by index.
    const struct
    {
        const char* managed;
        const char* native;
        void (*registrar)();
        const char* klass;
        // The two bodies have different signatures, so their addresses are kept as plain pointers
        // for the comparison.
        const void* body;
    } expected[] = {
        {"QueltTest.CtorPlain::.ctor", "CtorPlain_CUSTOM_CtorPlain", &Register_QueltTest_CtorPlain__ctor,
         "CtorPlain", reinterpret_cast<const void*>(&CtorPlain_CUSTOM_CtorPlain)},
        {"QueltTest.CtorProbe::.ctor", "CtorProbe_CUSTOM_CtorProbe", &Register_QueltTest_CtorProbe__ctor,
         "CtorProbe", reinterpret_cast<const void*>(&CtorProbe_CUSTOM_CtorProbe)},
    };
    MonoImage* image = LoadFixture("QueltMonoConstructorRows");
    ASSERT_NE(image, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(expected[i].managed);
        EXPECT_STREQ(registrations[i].managedName, expected[i].managed);
        EXPECT_STREQ(registrations[i].nativeName, expected[i].native);
        EXPECT_EQ(registrations[i].registrar, expected[i].registrar);
        // The runtime finds the body under that name for the compiled extern constructor.
        MonoClass* klass = mono_class_from_name(image, "QueltTest", expected[i].klass);
        ASSERT_NE(klass, nullptr);
        // -1 accepts any number of parameters: one of the two constructors takes none, the other
        // takes two.
        MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", -1);
        ASSERT_NE(constructor, nullptr);
        // Equal addresses show that the lookup by name ends at this file's body.
        EXPECT_EQ(mono_lookup_internal_call(constructor), expected[i].body);
    }
}

// Runs the generator on one table holding `rows` after a class line; its exit code, output and the
// forward bodies it wrote.
struct GeneratorRun
{
    // Stays -1 when the generator could not be started or did not exit normally, so neither can
    // pass for acceptance (0) or refusal (1).
    int exitCode = -1;
    // Standard output and standard error together.
    std::string output;
    // The text of the generated Bad.cpp, or empty when the run wrote none.
    std::string forwarding;
};

// The generator run on the given files (name and content: tables, shared type lists).
GeneratorRun RunGeneratorOn(const std::vector<std::pair<std::string, std::string>>& files)
{
    // The process ID keeps test processes running side by side apart. Within one process the runs
    // follow one another and each removes its directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quelt-ctor-rows-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The output directory comes first, then the input files. The single quotes let paths contain
    // spaces, but not a single quote.
    std::string command = std::string("'") + QUELT_TEST_BINDGEN + "' '" + (dir / "out").string() + "'";
    for (const auto& [name, content] : files)
    {
        // The temporary stream closes at the end of the statement, so the content is written out
        // before the generator starts.
        std::ofstream(dir / name) << content;
        // Files are passed in the caller's order, which the shared-list test relies on.
        command += " '" + (dir / name).string() + "'";
    }
    command += " 2>&1";
    GeneratorRun run;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        size_t n = 0;
        // Reads to the end before pclose, so the generator can finish writing whatever the length
        // of its output.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.output.append(buffer, n);
        const int status = pclose(pipe);
        // pclose returns a wait status, not the exit code; the code is taken from it only after a
        // normal exit.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The path is fixed, so only a table called Bad.bindings fills `forwarding`. If the file does
    // not exist the stream reads as empty.
    std::ifstream bodies(dir / "out/Runtime/Export/Generated/Forwarding/Bad.cpp");
    run.forwarding.assign(std::istreambuf_iterator<char>(bodies), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    return run;
}

GeneratorRun RunGenerator(const std::string& classLine, const std::string& rows)
{
    return RunGeneratorOn({{"Bad.bindings", classLine + "\n" + rows + "\n"}});
}

// The generator refuses the table, naming `error` (its line and message).
void ExpectRefused(const char* classLine, const char* rows, const char* error)
{
    SCOPED_TRACE(rows);
    const GeneratorRun run = RunGenerator(classLine, rows);
    // Exactly 1 is required, so a crash, which gives -1, does not count as a refusal.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    // `error` is only the start of the message, from the file name on; the rest of its wording is
    // left open.
    EXPECT_NE(run.output.find(error), std::string::npos) << run.output;
}

// Feeds the generator one faulty table at a time and checks the line and message it is refused
// with, then checks that sound rows pass under the same class line.
TEST(MonoBindingGenerator, RefusesConstructorRowsThatBreakTheRules)
{
    const char* kClass = "class QueltTest.Bad class";
    const struct
    {
        const char* classLine;
        const char* rows;
        const char* error; // the message, after "Bad.bindings:<line>: error: "
    } cases[] = {
        {kClass, "ctor | custom | Bad_CUSTOM_Bad | public Other()",
         "Bad.bindings:2: error: a constructor of Bad"},
        {kClass, "ctor | custom | Bad_CUSTOM_Bad | static Bad()",
         "Bad.bindings:2: error: a static constructor"},
        {"class QueltTest.Bad struct", "ctor | custom | Bad_CUSTOM_Bad | public Bad(int x)",
         "Bad.bindings:2: error: only a class"},
        {kClass,
         "ctor | custom | Bad_CUSTOM_Bad | public Bad()\nctor | custom | Bad_CUSTOM_Bad | public Bad(int x)",
         "Bad.bindings:3: error: a second constructor row"},
        {kClass, "ctor | custom | Bad_CUSTOM_ctor | public Bad()",
         "Bad.bindings:2: error: a custom body of this member is named Bad_CUSTOM_Bad"},
        {kClass, "ctor | plain | Other_Make | public Bad()",
         "Bad.bindings:2: error: a plain accessor's name"},
        {kClass, "ctor | custom | Bad_CUSTOM_Bad | public void Bad()", "Bad.bindings:2: error: cannot read"},
        {kClass, "ctor | custom | Bad_CUSTOM_Bad | public Bad(int x", "Bad.bindings:2: error: cannot read"},
        // Value types cross by reference only, in constructors as elsewhere.
        {kClass, "ctor | custom | Bad_CUSTOM_Bad | public Bad(Vector3 at)",
         "Bad.bindings:2: error: a type of"},
    };
    for (const auto& c : cases)
        ExpectRefused(c.classLine, c.rows, c.error);

    // The same table with a sound row is accepted, with and without arguments.
    for (const char* row : {"ctor | custom | Bad_CUSTOM_Bad | public Bad()",
                            "ctor | plain | Bad_Create | internal Bad(string url, ref int version)"})
    {
        const GeneratorRun run = RunGenerator(kClass, row);
        // One row has a custom body and no arguments, the other a plain body with a string and a
        // reference to an int.
        EXPECT_EQ(run.exitCode, 0) << row << "\n" << run.output;
    }
}

// Forward rows: the generator writes the body each variant names, converting on the way, and refuses
// rows whose body it cannot write. The bodies' behaviour through the runtime is the script tests'.
TEST(MonoBindingGenerator, WritesTheBodiesOfForwardRows)
{
    const char* kClass = "type Mode SInt32\ntype Thing Reference<Thing>\ntype Bad "
                         "Reference<Engine::Bad>\nrecord Limits ScriptLimits copies "
                         "Engine::Limits\nclass QueltTest.Bad class native Engine::Bad";
    // The last column of a row is the target. A bare name is called on the object behind `self`,
    // `field` reads or writes a data member, and arguments already in parentheses go before the
    // value. A target through `GetManager()->` is guarded against null: a getter then returns the
    // value after `else`, and a setter does nothing.
    const struct
    {
        const char* row;
        const char* body; // the generated body, between the braces
    } cases[] = {
        {"get | forward | Bad_GetOn | public bool on | IsOn",
         "    return static_cast<bool>(self.GetReference().IsOn());\n"},
        {"set | forward | Bad_SetOn | public bool on | SetOn",
         "    self.GetReference().SetOn(value != 0);\n"},
        {"set | forward | Bad_SetMode | public Mode mode | SetMode",
         "    self.GetReference().SetMode(EnumValue<SInt32>{value});\n"},
        {"set | forward | Bad_SetName | public string name | SetName",
         "    self.GetReference().SetName(MonoStringToCpp(value));\n"},
        {"get | forward | Bad_GetThing | public Thing thing | GetThing",
         "    return ObjectToMonoObjectImpl(self.GetReference().GetThing());\n"},
        {"method | forward | Bad_GetLimits | private void GetLimits(out Limits value) | GetLimits",
         "    value = std::bit_cast<ScriptLimits>(self.GetReference().GetLimits());\n"},
        {"method | forward | Bad_SetLimits | private void SetLimits(ref Limits value) | SetLimits",
         "    self.GetReference().SetLimits(std::bit_cast<Engine::Limits>(value));\n"},
        {"get | forward | Bad_GetMix | public float mix | Get(Engine::kMix)",
         "    return static_cast<float>(self.GetReference().Get(Engine::kMix));\n"},
        {"set | forward | Bad_SetMix | public float mix | Set(Engine::kMix)",
         "    self.GetReference().Set(Engine::kMix, value);\n"},
        {"get | forward | Bad_GetSize | public float size | field m_Size.x",
         "    return static_cast<float>(self.GetReference().m_Size.x);\n"},
        {"set | forward | Bad_SetSize | public float size | field m_Size.x",
         "    self.GetReference().m_Size.x = value;\n"},
        {"get | forward | Bad_GetRate | public static int rate | GetManager()->GetRate else 10",
         "    auto* manager = GetManager();\n    return manager ? static_cast<SInt32>(manager->GetRate()) : "
         "10;\n"},
        {"set | forward | Bad_SetRate | public static int rate | GetManager()->SetRate",
         "    if (auto* manager = GetManager())\n        manager->SetRate(value);\n"},
        {"method | forward | Bad_Clear | private static void Clear(Bad self, int keep) | "
         "self.GetReference().Clear",
         "    self.GetReference().Clear(keep);\n"},
        {"get | forward | Bad_GetWeight | public float weight | StateOf(self).GetWeight",
         "    return static_cast<float>(StateOf(self).GetWeight());\n"},
        {"method | forward | Bad_Rewind | private static void Rewind(Bad clip, int frame) | "
         "ClipOf(clip).Rewind",
         "    ClipOf(clip).Rewind(frame);\n"},
        {"method | forward | Bad_Count | public static int Count(string name) | Registry::Count",
         "    return static_cast<SInt32>(Registry::Count(MonoStringToCpp(name)));\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.row);
        const GeneratorRun run = RunGenerator(kClass, c.row);
        // Fatal: after a refusal there is no body to compare.
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // The closing parenthesis and brace before the body and the brace after it pin the whole
        // body, so an extra statement at either end would fail as well.
        EXPECT_NE(run.forwarding.find(std::string(")\n{\n") + c.body + "}\n"), std::string::npos)
            << run.forwarding;
    }

    // The first two are opposite cases of the guard: a getter must say what it returns when the
    // manager is null, while a setter returns nothing and may not name an answer.
    const struct
    {
        const char* row;
        const char* error;
    } refused[] = {
        {"get | forward | Bad_GetRate | public static int rate | GetManager()->GetRate",
         "Bad.bindings:6: error: a guarded forward that answers names its answer"},
        {"set | forward | Bad_SetRate | public static int rate | GetManager()->SetRate else 0",
         "Bad.bindings:6: error: only a forward that answers"},
        {"method | forward | Bad_All | public int[] All() | All", "Bad.bindings:6: error: an array result"},
        {"method | forward | Bad_Fill | public void Fill(int[] into) | Fill",
         "Bad.bindings:6: error: the argument into cannot be forwarded"},
        {"get | forward | Bad_GetSize | public static float size | GetManager()->field m_Size else 0",
         "Bad.bindings:6: error: a field forward reads one data member"},
        {"set | forward | Bad_SetMix | public float mix | Set(Engine::kMix",
         "Bad.bindings:6: error: the target's parentheses"},
        {"ctor | forward | Bad_Make | public Bad() | Make",
         "Bad.bindings:6: error: a forward row is a method"},
        {"get | forward | Other_GetOn | public bool on | IsOn",
         "Bad.bindings:6: error: a forward body's name"},
    };
    // These rows follow the same five lines as the accepted ones, so a refusal comes from the row
    // and not from a missing type.
    for (const auto& c : refused)
        ExpectRefused(kClass, c.row, c.error);
}

// A type that two tables name is declared once, in a shared type list: a second declaration, and a table
// naming a type another table declares, are refused, so that no table's line can change another's.
TEST(MonoBindingGenerator, ATypeTwoTablesNameIsDeclaredOnceInTheSharedList)
{
    const std::pair<std::string, std::string> shared = {"Shared.types", "# shared\ntype Mode SInt32\n"};
    const std::string useMode =
        "class QueltTest.A class\nget | plain | A_GetMode | public static Mode mode\n";
    // A second table that names the same type from another class.
    const std::string useModeInB =
        "class QueltTest.B class\nset | plain | B_SetMode | public static Mode mode\n";
    const struct
    {
        // Passed to the generator in this order.
        std::vector<std::pair<std::string, std::string>> files;
        const char* error;
    } refused[] = {
        {{shared, {"A.bindings", "type Mode SInt32\n" + useMode}},
         "A.bindings:1: error: Mode is in the shared type list"},
        {{{"A.bindings", "type Mode SInt32\n" + useMode}, {"B.bindings", useModeInB}},
         "B.bindings:2: error: Mode is declared by A.bindings: a type two tables name goes in the shared"},
        {{{"A.bindings", "type Mode SInt32\n" + useMode},
          {"B.bindings", "type Mode MonoObject*\n" + useModeInB}},
         "B.bindings:1: error: Mode is declared by A.bindings too"},
        {{{"Shared.types", "type Mode SInt32\nclass QueltTest.A class\n"}, {"A.bindings", useMode}},
         "Shared.types:2: error: a shared type list holds type and record lines only"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.error);
        const GeneratorRun run = RunGeneratorOn(c.files);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
    }

    // Both tables name the shared type, whichever order the files come in.
    for (const auto& files : {std::vector<std::pair<std::string, std::string>>{
                                  shared, {"A.bindings", useMode}, {"B.bindings", useModeInB}},
                              std::vector<std::pair<std::string, std::string>>{
                                  {"B.bindings", useModeInB}, {"A.bindings", useMode}, shared}})
    {
        // In the second order the shared list comes last, after both tables that use Mode, so
        // acceptance cannot depend on having read the declaration first.
        const GeneratorRun run = RunGeneratorOn(files);
        EXPECT_EQ(run.exitCode, 0) << run.output;
    }
}
