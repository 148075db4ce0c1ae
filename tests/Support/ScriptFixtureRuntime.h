// tests/Support/ScriptFixtureRuntime.h
// For test programs that run C# fixtures in-process: the engine and the scripting runtime started as
// the data builder starts them, with a script manager over the engine's assembly and one fixture
// assembly (image 2), and the fixtures' static methods called by name. A method that is missing or
// throws is a test failure; its result is then null.
#pragma once
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tools/DataBuilder/BuilderStartup.h"
#include "Tools/DataBuilder/ScriptBuilder.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

class ScriptFixtureRuntime : public ::testing::Environment
{
public:
    // `assembly` is the fixture assembly's file name in the managed folder; `description` names it in
    // build errors; `nameSpace` and `className` name the class whose methods `Call` runs.
    ScriptFixtureRuntime(std::string managedDir, std::string assembly, std::string description,
                         std::string nameSpace, std::string className)
        : m_ManagedDir(std::move(managedDir)), m_Assembly(std::move(assembly)),
          m_Description(std::move(description)), m_NameSpace(std::move(nameSpace)),
          m_ClassName(std::move(className))
    {
        s_Current = this;
    }

    void SetUp() override
    {
        InitializeDataBuilderEngine();
        std::string error;
        ASSERT_TRUE(StartBuilderScriptingRuntime(m_ManagedDir, error)) << error;
        m_Manager = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager)));
        m_Manager->GetAssemblyNames() = {"QueltEngine.dll", "", m_Assembly};
        std::vector<std::string> errors;
        ASSERT_TRUE(BeginScriptBuild(*m_Manager, m_Description, m_ManagedDir, {}, errors))
            << (errors.empty() ? std::string() : errors.front());
    }
    void TearDown() override
    {
        EndScriptBuild();
        StopBuilderScriptingRuntime();
    }

    // Runs the fixture class's static method without arguments.
    static MonoObject* Call(const char* method) { return Call(s_Current->m_ClassName.c_str(), method); }
    // The same for another class of the fixture's namespace.
    static MonoObject* Call(const char* className, const char* method)
    {
        MonoImage* image = s_Current->m_Manager ? s_Current->m_Manager->GetImage(2) : nullptr;
        MonoClass* klass =
            image ? mono_class_from_name(image, s_Current->m_NameSpace.c_str(), className) : nullptr;
        MonoMethod* m = klass ? mono_class_get_method_from_name(klass, method, 0) : nullptr;
        if (m == nullptr)
        {
            ADD_FAILURE() << "no method " << method;
            return nullptr;
        }
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(m, nullptr, nullptr, &exception);
        if (exception)
        {
            // The exception's own text (type, message and trace) where it can be had.
            MonoObject* inner = nullptr;
            MonoString* text = mono_object_to_string(exception, &inner);
            ADD_FAILURE() << method << " threw "
                          << (text && !inner
                                  ? MonoStringToCpp(text)
                                  : std::string(mono_class_get_name(mono_object_get_class(exception))));
            return nullptr;
        }
        return result;
    }
    // The method's string result, "(null)" when it answered null or failed.
    static std::string CallString(const char* method)
    {
        return CallString(s_Current->m_ClassName.c_str(), method);
    }
    static std::string CallString(const char* className, const char* method)
    {
        MonoObject* result = Call(className, method);
        return result ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string("(null)");
    }

private:
    inline static ScriptFixtureRuntime* s_Current = nullptr;
    std::string m_ManagedDir, m_Assembly, m_Description, m_NameSpace, m_ClassName;
    MonoManager* m_Manager = nullptr;
};
