// Start-up state and the internal-call registration.
#include "Libraries/RegisterMonoModules.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "tests/MonoHost/MonoHostTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>

// Both comparisons are on exact text, so a start-up that normalised the directory or gave it a
// trailing slash would fail here, even though the files would still be found.
TEST(MonoHostRuntime, StartupKeepsTheSearchPathsAndTheEngineAssemblyPath)
{
    ASSERT_TRUE(IsMonoRunning());
    // Asserted rather than expected, because the next line reads element 0, which an empty list
    // does not have.
    ASSERT_EQ(gMonoPaths.size(), 1u);
    EXPECT_EQ(gMonoPaths[0], QUELT_TEST_MANAGED_DIR);
    EXPECT_EQ(gQueltEngineDLL, std::string(QUELT_TEST_MANAGED_DIR) + "/QueltEngine.dll");
}

// The rule behind the expected values is that the text before the last '/' must equal a search
// directory exactly. For dir + "/Sub/Scripts.dll" that text is dir + "/Sub", so a subdirectory of
// a search directory does not count.
TEST(MonoHostRuntime, PlatformCodeIsAnAssemblyDirectlyInASearchDirectory)
{
    const std::string dir = QUELT_TEST_MANAGED_DIR;
    const struct
    {
        std::string path;
        // Compared as a number, so a nonzero answer other than 1 would fail too.
        int expected;
    } cases[] = {
        {dir + "/QueltEngine.dll", 1},
        {dir + "/Sub/Scripts.dll", 0},
        {dir + "//Scripts.dll", 0}, // the directory differs by a trailing '/'
        {"/elsewhere/Scripts.dll", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPlatformCodeCallback(c.path.c_str()), c.expected) << c.path;
}

// Every internal-call method of the compiled engine assembly has exactly one registration, and every
// registration names such a method.
TEST(MonoHostInternalCalls, EveryInternalCallOfTheEngineAssemblyIsRegisteredExactlyOnce)
{
    MonoImage* engine = MonoHostTest::Manager().GetEngineImage();
    ASSERT_NE(engine, nullptr);
    // Filled in by GetInternalCallRegistrations through its parameter; the returned pointer is
    // only read for indices below it.
    size_t count = 0;
    const InternalCallRegistration* registrations = GetInternalCallRegistrations(count);
    // Counts instead of a set, because a set would hide a name that is registered twice.
    std::map<std::string, int> registered;
    for (size_t i = 0; i < count; ++i)
        registered[registrations[i].managedName]++;

    std::map<std::string, int> declared;
    // Metadata rows are numbered from 1, so the loop below runs from 1 up to and including rows.
    const int rows = mono_image_get_table_rows(engine, MONO_TABLE_METHOD);
    for (int row = 1; row <= rows; ++row)
    {
        // A method token is the table number 0x06 in the top byte and the row below it: row 3
        // gives 0x06000003.
        MonoMethod* method = mono_get_method(engine, 0x06000000 | row, nullptr);
        ASSERT_NE(method, nullptr);
        uint32_t implFlags = 0;
        // The internal-call bit is among the implementation flags, which come back through the
        // pointer; the return value holds the ordinary method flags and is not needed.
        mono_method_get_flags(method, &implFlags);
        if ((implFlags & MONO_METHOD_IMPL_INTERNAL_CALL) == 0)
            continue;
        MonoClass* klass = mono_method_get_class(method);
        // Builds the same "Namespace.Class::Method" form that the registrations use. It has no
        // signature in it, so overloads share one key.
        const std::string name = std::string(mono_class_get_namespace(klass)) + "." +
                                 mono_class_get_name(klass) + "::" + mono_method_get_name(method);
        declared[name]++;
        // The index operator adds a missing name with count 0, so a declared but unregistered
        // method is reported here and again by the loop over registered below.
        EXPECT_EQ(registered[name], 1) << name;
        // A table entry alone is not enough: the runtime itself must resolve the method to a
        // native function.
        EXPECT_NE(mono_lookup_internal_call(method), nullptr) << name;
    }
    // Without a single declared internal call, the checks inside the loop above would pass without
    // having compared anything.
    EXPECT_FALSE(declared.empty());
    // The opposite direction: finds registrations left over for methods that the assembly does not
    // declare.
    for (const auto& [name, times] : registered)
    {
        EXPECT_EQ(times, 1) << name;
        EXPECT_EQ(declared.count(name), 1u) << name << " is registered but no managed member declares it";
    }
}

TEST(MonoHostInternalCalls, BindingFunctionsFollowTheNamingConventions)
{
    size_t count = 0;
    const InternalCallRegistration* registrations = GetInternalCallRegistrations(count);
    // Group 2 is the class and group 3 the method, which may begin with a dot so that constructors
    // fit. "QueltEngine.Ping::.ctor" gives the class Ping, so its native name has to begin with
    // "Ping_".
    const std::regex managed(R"(QueltEngine(Internal)?\.([A-Za-z0-9]+)::([A-Za-z_.][A-Za-z0-9_]*))");
    for (size_t i = 0; i < count; ++i)
    {
        std::cmatch m;
        // Asserted, because the groups of m are read next and hold nothing after a failed match.
        ASSERT_TRUE(std::regex_match(registrations[i].managedName, m, managed))
            << registrations[i].managedName;
        const std::string klass = m[2];
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test. The underscore matters: without it, a function of NetworkView would also
        // pass for the class Network.
        EXPECT_EQ(std::string(registrations[i].nativeName).rfind(klass + "_", 0), 0u)
            << registrations[i].nativeName;
    }
}

// The networking classes register exactly these members (every one of them answers a script in
// tests/NetworkPlayer): the deprecated server start and both connection tests, the view-ID equality and
// its unassigned value, and the bit stream's one-letter kinds among them.
TEST(MonoHostInternalCalls, TheNetworkingClassesRegisterTheirMembersUnderTheirManagedNames)
{
    // Whole sets are compared, so an extra member fails just as a missing one does, and adding a
    // binding to one of these classes means adding it here. The order of registration plays no
    // part.
    const std::map<std::string, std::set<std::string>> expected = {
        {"BitStream",
         {"INTERNAL_CALL_Serializen", "INTERNAL_CALL_Serializeq", "INTERNAL_CALL_Serializev", "Serialize",
          "Serializeb", "Serializec", "Serializef", "Serializei", "Serializes", "get_isReading",
          "get_isWriting"}},
        {"MasterServer",
         {"ClearHostList", "PollHostList", "RegisterHost", "RequestHostList", "UnregisterHost",
          "get_dedicatedServer", "get_ipAddress", "get_port", "get_updateRate", "set_dedicatedServer",
          "set_ipAddress", "set_port", "set_updateRate"}},
        {"Network",
         {"CloseConnection",
          "DestroyPlayerObjects",
          "Disconnect",
          "GetAveragePing",
          "GetLastPing",
          "HavePublicAddress",
          "INTERNAL_CALL_Destroy",
          "INTERNAL_CALL_Instantiate",
          "INTERNAL_CALL_Internal_RemoveRPCs",
          "InitializeSecurity",
          "InitializeServer",
          "Internal_AllocateViewID",
          "Internal_ConnectToGuid",
          "Internal_ConnectToIPs",
          "Internal_ConnectToSingleIP",
          "Internal_GetPlayer",
          "Internal_GetTime",
          "Internal_InitializeServerDeprecated",
          "Internal_SetSendingGlobal",
          "Internal_SetSendingSpecific",
          "SetLevelPrefix",
          "SetReceivingEnabled",
          "TestConnection",
          "TestConnectionNAT",
          "get_connectionTesterIP",
          "get_connectionTesterPort",
          "get_connections",
          "get_incomingPassword",
          "get_isClient",
          "get_isMessageQueueRunning",
          "get_isServer",
          "get_logLevel",
          "get_maxConnections",
          "get_minimumAllocatableViewIDs",
          "get_natFacilitatorIP",
          "get_natFacilitatorPort",
          "get_peerType",
          "get_proxyIP",
          "get_proxyPassword",
          "get_proxyPort",
          "get_sendRate",
          "get_useNat",
          "get_useProxy",
          "set_connectionTesterIP",
          "set_connectionTesterPort",
          "set_incomingPassword",
          "set_isMessageQueueRunning",
          "set_logLevel",
          "set_maxConnections",
          "set_minimumAllocatableViewIDs",
          "set_natFacilitatorIP",
          "set_natFacilitatorPort",
          "set_proxyIP",
          "set_proxyPassword",
          "set_proxyPort",
          "set_sendRate",
          "set_useNat",
          "set_useProxy"}},
        {"NetworkPlayer",
         {"Internal_GetExternalIP", "Internal_GetExternalPort", "Internal_GetGUID", "Internal_GetIPAddress",
          "Internal_GetLocalGUID", "Internal_GetLocalIP", "Internal_GetLocalPort", "Internal_GetPlayerIndex",
          "Internal_GetPort"}},
        {"NetworkView",
         {"INTERNAL_CALL_Find", "INTERNAL_CALL_Internal_SetViewID", "Internal_GetViewID", "Internal_RPC",
          "Internal_RPC_Target", "SetScope", "get_group", "get_observed", "get_stateSynchronization",
          "set_group", "set_observed", "set_stateSynchronization"}},
        {"NetworkViewID",
         {"INTERNAL_CALL_Internal_Compare", "INTERNAL_CALL_Internal_GetOwner",
          "INTERNAL_CALL_Internal_GetString", "INTERNAL_CALL_Internal_IsMine", "get_unassigned"}},
        {"Ping", {".ctor", "DestroyPing", "get_ip", "get_isDone", "get_time"}},
    };
    size_t count = 0;
    const InternalCallRegistration* registrations = GetInternalCallRegistrations(count);
    std::map<std::string, std::set<std::string>> registered;
    // Only the QueltEngine namespace matches, since a dot must follow it directly; classes of
    // QueltEngineInternal are passed over. The member part accepts any text, including ".ctor".
    const std::regex managed(R"(QueltEngine\.([A-Za-z0-9]+)::(.+))");
    for (size_t i = 0; i < count; ++i)
    {
        std::cmatch m;
        // Classes that are not in the expected map are ignored. Storing into a set also merges
        // repeated names, which the exactly-once test above counts.
        if (std::regex_match(registrations[i].managedName, m, managed) && expected.count(m[1]))
            registered[m[1]].insert(m[2]);
    }
    // A class without any registration gets an empty set from the index operator and is reported
    // as a mismatch under its name.
    for (const auto& [klass, members] : expected)
        EXPECT_EQ(registered[klass], members) << klass;
}
