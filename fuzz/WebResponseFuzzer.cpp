// libFuzzer target for the web transfer's handling of HTTP responses (Platform/Web over libcurl): each
// input is the answers of a server, handed out one per request by a small server on 127.0.0.1 in this
// process, to one real transfer; libcurl's status line, header, chunked body, redirect and challenge
// handling and ours above it run as they do for the player's requests. The server is the process's
// HTTP proxy (http_proxy and https_proxy name it), so that every request, a redirect to any host
// included, reaches it and nothing leaves the machine; an https request meets a fuzzed answer to its
// CONNECT, then a TLS handshake against a closed socket.
//
// Byte 0 chooses: bit 0 a POST with a short body, bit 1 credentials in the request, bit 2 an https URL.
// The rest are the answers, in the order of the requests, separated by kSeparator; a request past the
// last answer finds its connection closed. Each answer goes out whole and its connection is then
// closed (a body without a length ends there). Nothing may crash, read out of bounds or hit undefined
// behaviour; the client's steps come in their order (one response before any data, exactly one end,
// nothing after it); a failure says why without the password; and the password never goes to another
// host than the request's (the server reads every request's Authorization field).
#include "Platform/Web/WebTransfer.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
const char kSeparator[] = "\n--next-answer--\n";
const char kUser[] = "fuzzer";
const char kPassword[] = "pw-7f3a9c";
const char kHost[] = "quelt-fuzz.invalid";
// A transfer that has not ended by then is cancelled (the server closes every connection it answers,
// so only a stalled libcurl reaches it).
constexpr auto kTransferDeadline = std::chrono::seconds(5);
// How long the server waits for the rest of a request.
constexpr int kRequestWaitMilliseconds = 2000;

std::mutex s_AnswersMutex;
std::vector<std::string> s_Answers;
size_t s_NextAnswer = 0;
std::string s_ForeignCredentials; // a request that carried the password to another host

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string DecodeBase64(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0, count = 0;
    for (char c : text)
    {
        const size_t value = alphabet.find(c);
        if (value == std::string::npos)
            continue;
        bits = (bits << 6) | unsigned(value);
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            out += char((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The request's host as a proxy sees it: from the absolute URL of the request line, or a CONNECT's
// authority.
std::string RequestHost(const std::string& request)
{
    const size_t space = request.find(' ');
    if (space == std::string::npos)
        return std::string();
    std::string target = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
    const size_t scheme = target.find("://");
    if (scheme != std::string::npos)
        target = target.substr(scheme + 3);
    target = target.substr(0, target.find_first_of("/?#"));
    if (!target.empty() && target[0] == '[')
        return Lower(target.substr(0, target.find(']') + 1));
    return Lower(target.substr(0, target.find(':')));
}

// Notes a request to another host than the transfer's that carries the transfer's own credentials.
void CheckCredentials(const std::string& request)
{
    const std::string host = RequestHost(request);
    if (host == kHost || host == std::string(kHost) + ".")
        return;
    const std::string lower = Lower(request);
    const size_t field = lower.find("\r\nauthorization:");
    if (field == std::string::npos)
        return;
    const size_t end = request.find("\r\n", field + 2);
    const std::string value = request.substr(field + 16, end - field - 16);
    const bool leaked =
        DecodeBase64(value.substr(value.find_first_not_of(" \t") + 6)).find(kPassword) != std::string::npos ||
        value.find(std::string("username=\"") + kUser + "\"") != std::string::npos;
    if (leaked)
    {
        std::lock_guard<std::mutex> lock(s_AnswersMutex);
        s_ForeignCredentials = request.substr(0, request.find("\r\n"));
    }
}

// Reads one request (its header block and a body of the length it declares); false when the client
// closed or stalled first.
bool ReadRequest(int connection, std::string& request)
{
    char buffer[4096];
    size_t headerEnd = std::string::npos;
    size_t wanted = 0;
    while (headerEnd == std::string::npos || request.size() < wanted)
    {
        pollfd waiting = {connection, POLLIN, 0};
        if (poll(&waiting, 1, kRequestWaitMilliseconds) <= 0)
            return false;
        const ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return false;
        request.append(buffer, size_t(got));
        if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos)
        {
            wanted = headerEnd + 4;
            const std::string lower = Lower(request.substr(0, headerEnd));
            const size_t length = lower.find("\r\ncontent-length:");
            if (length != std::string::npos)
                wanted += size_t(strtoul(lower.c_str() + length + 17, nullptr, 10));
        }
        if (request.size() > (1u << 20))
            return false;
    }
    return true;
}

void Serve(int listener)
{
    for (;;)
    {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        std::string request;
        if (ReadRequest(connection, request))
        {
            CheckCredentials(request);
            std::string answer;
            {
                std::lock_guard<std::mutex> lock(s_AnswersMutex);
                if (s_NextAnswer < s_Answers.size())
                    answer = s_Answers[s_NextAnswer++];
            }
            for (size_t sent = 0; sent < answer.size();)
            {
                const ssize_t put =
                    send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (put <= 0)
                    break;
                sent += size_t(put);
            }
        }
        // Whatever the client still sends is dropped quietly rather than answered by a reset.
        shutdown(connection, SHUT_WR);
        close(connection);
    }
}

// Starts the server once and makes it the proxy of every request of this process.
void StartServer()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
    const std::string proxy = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    setenv("http_proxy", proxy.c_str(), 1);
    setenv("https_proxy", proxy.c_str(), 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    unsetenv("all_proxy");
    unsetenv("ALL_PROXY");
    std::thread(Serve, listener).detach();
}

struct RecordingClient final : WebTransferClient
{
    int responses = 0;
    int ends = 0;
    bool dataBeforeResponse = false;
    bool stepAfterEnd = false;
    int64_t received = 0;
    std::string failure;

    void OnResponse(const std::string&, int64_t) override
    {
        stepAfterEnd |= ends != 0;
        ++responses;
    }
    bool OnData(const uint8_t*, size_t size) override
    {
        stepAfterEnd |= ends != 0;
        dataBeforeResponse |= responses == 0;
        received += int64_t(size);
        return true;
    }
    void OnFinished() override
    {
        stepAfterEnd |= ends != 0;
        ++ends;
    }
    void OnFailed(const std::string& error) override
    {
        stepAfterEnd |= ends != 0;
        ++ends;
        failure = error.empty() ? std::string("(empty)") : error;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    StartServer();
    const uint8_t mode = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    {
        std::lock_guard<std::mutex> lock(s_AnswersMutex);
        s_Answers.clear();
        s_NextAnswer = 0;
        s_ForeignCredentials.clear();
        for (size_t start = 0;;)
        {
            const size_t next = rest.find(kSeparator, start);
            s_Answers.push_back(rest.substr(start, next - start));
            if (next == std::string::npos)
                break;
            start = next + sizeof(kSeparator) - 1;
        }
    }

    WebTransferRequest request;
    request.url = std::string(mode & 4 ? "https://" : "http://") + kHost + "/data/file.bin";
    if (mode & 1)
    {
        request.post = true;
        request.body.assign({'a', '=', '1'});
        request.headers.push_back({"X-Fuzz", "1"});
    }
    if (mode & 2)
    {
        request.user = kUser;
        request.password = kPassword;
    }
    RecordingClient client;
    WebTransfer* transfer = StartWebTransfer(request, &client);
    const auto deadline = std::chrono::steady_clock::now() + kTransferDeadline;
    while (client.ends == 0 && std::chrono::steady_clock::now() < deadline)
    {
        PerformWebTransfers();
        if (client.ends == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    if (client.ends == 0)
        CancelWebTransfer(transfer);
    PerformWebTransfers();

    if (client.responses > 1 || client.ends > 1 || client.stepAfterEnd || client.dataBeforeResponse ||
        client.received > INT32_MAX || GetActiveWebTransferCount() != 0)
        std::abort();
    if (!client.failure.empty() && client.failure.find(kPassword) != std::string::npos &&
        rest.find(kPassword) == std::string::npos)
        std::abort();
    std::lock_guard<std::mutex> lock(s_AnswersMutex);
    if (!s_ForeignCredentials.empty())
        std::abort();
    return 0;
}
