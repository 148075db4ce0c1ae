#include "TestWebServer.h"

#include "Tools/DataBuilder/WebStreamWriter.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
pid_t s_Server = -1;
std::string s_Scratch;

void StopServer()
{
    if (s_Server > 0)
    {
        kill(s_Server, SIGTERM);
        waitpid(s_Server, nullptr, 0);
        s_Server = -1;
    }
    if (!s_Scratch.empty())
        std::system(("rm -rf '" + s_Scratch + "'").c_str());
}

// The value of "name": "value" in the server's one line of JSON (no escapes occur in it).
std::string Field(const std::string& json, const std::string& name)
{
    const std::string key = "\"" + name + "\": \"";
    const size_t at = json.find(key);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + key.size();
    return json.substr(start, json.find('"', start) - start);
}

TestWebServer Start()
{
    TestWebServer server;
    char pattern[] = "/tmp/quelt-web-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        server.failure = "no scratch folder";
        return server;
    }
    s_Scratch = pattern;
    server.scratch = s_Scratch;
    const std::string ports = s_Scratch + "/ports";
    // The stream the server answers /stream with: two files over two levels.
    {
        std::vector<WebStreamFile> files = {{"CAB-first", std::vector<uint8_t>(5000, 'a')},
                                            {"CAB-second", std::vector<uint8_t>(300000, 'b')}};
        std::vector<uint8_t> stream;
        std::string error;
        if (!WriteWebStream(files, {1, 2}, stream, error))
        {
            server.failure = "no stream: " + error;
            return server;
        }
        std::ofstream out(s_Scratch + "/sample.stream", std::ios::binary);
        out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    }
    // The bundle's own file followed by one that is no serialized file, served as /ships-broken: the
    // second (in name order) fails to register after the first has. And the bundle's file listed first
    // beside a file whose name comes before it, served as /ships-misnamed: judged by that file, no bundle.
    {
        std::ifstream in(QUELT_SHIPS_BUNDLE_FILE, std::ios::binary);
        std::vector<uint8_t> bundleFile((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        const std::pair<const char*, std::vector<WebStreamFile>> streams[] = {
            {"ships-broken",
             {{"CustomAssetBundle-ships", bundleFile},
              {"CustomAssetBundle-ships.broken", std::vector<uint8_t>(200, 'z')}}},
            {"ships-misnamed",
             {{"CustomAssetBundle-ships", bundleFile}, {"Atlas", std::vector<uint8_t>(200, 'z')}}}};
        for (const auto& [name, files] : streams)
        {
            std::vector<uint8_t> stream;
            std::string error;
            if (bundleFile.empty() || !WriteWebStream(files, {2}, stream, error))
            {
                server.failure = std::string("no stream ") + name + ": " + error;
                return server;
            }
            std::ofstream out(s_Scratch + "/" + name + ".stream", std::ios::binary);
            out.write(reinterpret_cast<const char*>(stream.data()),
                      static_cast<std::streamsize>(stream.size()));
        }
    }
    // The data builder's asset bundle, served as /ships (and its variants).
    std::system(("cp '" + std::string(QUELT_SHIPS_STREAM) + "' '" + s_Scratch + "/ships.stream'").c_str());
    // The data builder's bundle of a streamed scene, served as /harbor.
    std::system(("cp '" + std::string(QUELT_HARBOR_STREAM) + "' '" + s_Scratch + "/harbor.stream'").c_str());
    s_Server = fork();
    if (s_Server == 0)
    {
        execl(QUELT_PYTHON, QUELT_PYTHON, QUELT_WEB_SERVER, ports.c_str(), s_Scratch.c_str(), nullptr);
        _exit(127);
    }
    std::atexit(&StopServer);
    // A bounded wait for the server's line (the certificate takes a moment).
    std::string json;
    for (int attempt = 0; attempt < 600 && json.empty(); ++attempt)
    {
        std::ifstream in(ports);
        if (in)
            std::getline(in, json);
        if (json.empty())
        {
            if (waitpid(s_Server, nullptr, WNOHANG) == s_Server)
            {
                s_Server = -1;
                server.failure = "the server ended at start";
                return server;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (json.empty())
    {
        server.failure = "the server did not answer";
        return server;
    }
    server.base = Field(json, "base");
    server.other = Field(json, "other");
    server.closed = Field(json, "closed");
    server.secure = Field(json, "secure");
    return server;
}
} // namespace

const TestWebServer& GetTestWebServer()
{
    static const TestWebServer server = Start();
    return server;
}
