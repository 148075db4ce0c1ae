/*
 * Runs HTTP transfers on one shared libcurl multi handle and reports their progress to client
 * objects. StartWebTransfer configures an easy handle and adds it; PerformWebTransfers lets
 * libcurl work, during which ReceiveHeader and ReceiveBody collect headers and hand on the body,
 * and then passes each finished transfer to Complete, which reports the end and frees it.
 * s_Transfers holds the live transfers. A cancel made during libcurl's work goes to s_Cancelled
 * and is freed after that work returns.
 */
#include "Platform/Web/WebTransfer.h"

#include <algorithm>
#include <climits>
#include <curl/curl.h>

struct WebTransfer
{
    CURL* easy = nullptr;
    // libcurl keeps the pointer without copying the list, so it is freed only after the easy
    // handle.
    curl_slist* headerList = nullptr;
    // Null once cancelled; the callbacks check it before each call to the client.
    WebTransferClient* client = nullptr;
    // The POST body. libcurl reads it in place, so it must not change or move while the transfer
    // lives.
    std::vector<uint8_t> body;
    std::string headerBlock; // of the latest response
    std::string statusLine;  // of the latest response, without its line end
    bool responseReported = false;
    bool stoppedBySize = false;
    int64_t declaredLength = -1;
    bool stoppedByClient = false;
    std::string startError; // refused before sending: reported by the next perform
    int64_t received = 0;
    // libcurl writes its detailed error text here, so it must live as long as the easy handle.
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace
{
CURLM* s_Multi = nullptr;
std::vector<WebTransfer*> s_Transfers;
// True only while curl_multi_perform runs, when a handle must not be removed or cleaned up because
// libcurl may be inside one of its callbacks.
bool s_InPerform = false;
std::vector<WebTransfer*> s_Cancelled; // cancelled inside a perform: freed once curl lets go

CURLM* Multi()
{
    if (s_Multi == nullptr)
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        s_Multi = curl_multi_init();
    }
    return s_Multi;
}

// The order matters: the handle leaves the multi handle before its cleanup, and the header list
// goes after the handle that uses it. A refused transfer has no easy handle and skips the first
// part.
void Free(WebTransfer* transfer)
{
    if (transfer->easy != nullptr)
    {
        curl_multi_remove_handle(Multi(), transfer->easy);
        curl_easy_cleanup(transfer->easy);
    }
    curl_slist_free_all(transfer->headerList);
    delete transfer;
}

void Forget(WebTransfer* transfer)
{
    s_Transfers.erase(std::remove(s_Transfers.begin(), s_Transfers.end(), transfer), s_Transfers.end());
}

bool HoldsLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// Reached from the first piece of the body or, for a response without one, from Complete; the flag
// keeps it to one OnResponse. A length of -1 means the server gave none.
void ReportResponse(WebTransfer& transfer)
{
    if (transfer.responseReported || transfer.client == nullptr)
        return;
    transfer.responseReported = true;
    curl_off_t length = -1;
    if (transfer.easy != nullptr)
        curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    transfer.declaredLength = static_cast<int64_t>(length);
    transfer.client->OnResponse(transfer.headerBlock, length);
}

// libcurl calls this once per header line, and any return other than the full byte count aborts
// the transfer. "HTTP/1.1 404 Not Found" is kept in statusLine without its line end, for Complete
// to use as the error text.
size_t ReceiveHeader(char* data, size_t size, size_t count, void* user)
{
    WebTransfer& transfer = *static_cast<WebTransfer*>(user);
    const size_t bytes = size * count;
    std::string line(data, bytes);
    // Every response (an authentication probe, a redirect, the final one) starts with its status line;
    // only the last one's block is kept.
    if (line.compare(0, 5, "HTTP/") == 0)
    {
        transfer.headerBlock.clear();
        transfer.statusLine = line.substr(0, line.find_first_of("\r\n"));
    }
    transfer.headerBlock += line;
    return bytes;
}

// Returning 0 for a piece that holds bytes makes libcurl end the transfer with a write error; the
// stopped flags tell Complete and FailureText the real reason.
size_t ReceiveBody(char* data, size_t size, size_t count, void* user)
{
    WebTransfer& transfer = *static_cast<WebTransfer*>(user);
    const size_t bytes = size * count;
    if (transfer.client == nullptr)
        return 0;
    // Tested before the piece is counted or delivered: 2147483640 bytes received plus 8 more is
    // 2147483648, one over the limit.
    if (static_cast<uint64_t>(transfer.received) + bytes > static_cast<uint64_t>(INT32_MAX))
    {
        transfer.stoppedBySize = true;
        return 0;
    }
    ReportResponse(transfer);
    // OnResponse may have cancelled the transfer. The object still exists, because the free is put
    // off during a perform, but its client is gone.
    if (transfer.client == nullptr)
        return 0;
    // A body declared past the limit would fail there anyway: stop before holding 2 GiB of it.
    if (transfer.declaredLength > static_cast<int64_t>(INT32_MAX))
    {
        transfer.stoppedBySize = true;
        return 0;
    }
    transfer.received += static_cast<int64_t>(bytes);
    if (!transfer.client->OnData(reinterpret_cast<const uint8_t*>(data), bytes))
    {
        transfer.stoppedByClient = true;
        return 0;
    }
    return bytes;
}

// Sets every option from the request; answers the refusal, or empty.
std::string Configure(WebTransfer& transfer, const WebTransferRequest& request)
{
    // These checks come before any handle is made, so a refusal here leaves nothing to clean up.
    for (const auto& [name, value] : request.headers)
    {
        if (HoldsLineBreak(name) || HoldsLineBreak(value))
            return "A request header holds a line break; the request was not sent.";
    }
    if (HoldsLineBreak(request.url))
        return "The URL holds a line break; the request was not sent.";
    CURL* easy = curl_easy_init();
    if (easy == nullptr)
        return "Could not start a web transfer.";
    // Stored at once, so that StartWebTransfer can clean the handle up if a later step fails.
    transfer.easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // Lets PerformWebTransfers get from a finished easy handle back to its WebTransfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    // Keeps libcurl from using signals for its timeouts.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(kMaxWebRedirects));
    // Credentials never follow a redirect to another scheme, host or port (libcurl's own rule while
    // this stays off).
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &ReceiveHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &ReceiveBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    // Two methods make libcurl wait for the server's challenge instead of sending them at once. A URL
    // without credentials answers a challenge too, with an empty user and password.
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
    if (request.post)
    {
        transfer.body = request.body;
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // With an explicit size, zero bytes inside the body don't cut it short.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.body.size()));
        // An empty vector's data() may be null, and with null libcurl would ask a read callback
        // for the body, so an empty body is passed as "".
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                         transfer.body.empty() ? "" : (const char*)transfer.body.data());
        // The body goes with the request, without waiting for an interim answer.
        transfer.headerList = curl_slist_append(transfer.headerList, "Expect:");
    }
    for (const auto& [name, value] : request.headers)
    {
        // "Name;" sends a header with an empty value ("Name:" would remove libcurl's own).
        const std::string field = value.empty() ? name + ";" : name + ": " + value;
        transfer.headerList = curl_slist_append(transfer.headerList, field.c_str());
    }
    if (transfer.headerList != nullptr)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);
    // Only queues the transfer; it moves on in PerformWebTransfers.
    if (curl_multi_add_handle(Multi(), easy) != CURLM_OK)
        return "Could not start a web transfer.";
    return std::string();
}

std::string FailureText(WebTransfer& transfer, CURLcode result)
{
    // The size stop comes first, since libcurl itself would describe it only as a failed write.
    if (transfer.stoppedBySize)
        return "The download is larger than 2147483647 bytes.";
    if (transfer.errorBuffer[0] != '\0')
        return transfer.errorBuffer;
    return curl_easy_strerror(result);
}

void Complete(WebTransfer* transfer, CURLcode result)
{
    // Taken off the list before the client hears of the end, so a count asked for from its step no
    // longer includes this transfer.
    Forget(transfer);
    WebTransferClient* client = transfer->client;
    if (client != nullptr && transfer->stoppedByClient)
        client->OnFailed("The transfer was stopped.");
    else if (client != nullptr)
    {
        long status = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        // A transfer that broke off after its headers still reports the response before OnFailed;
        // one that never got an answer, such as a failed name look-up, goes straight to OnFailed.
        if (result == CURLE_OK || !transfer->headerBlock.empty())
            ReportResponse(*transfer);
        // libcurl counts a 404 as a success here, so the status is checked separately once the
        // result is CURLE_OK.
        if (result != CURLE_OK)
            client->OnFailed(FailureText(*transfer, result));
        else if (status >= 400)
            client->OnFailed(transfer->statusLine);
        else
            client->OnFinished();
    }
    Free(transfer);
}
} // namespace

WebTransfer* StartWebTransfer(const WebTransferRequest& request, WebTransferClient* client)
{
    WebTransfer* transfer = new WebTransfer();
    transfer->client = client;
    transfer->startError = Configure(*transfer, request);
    // Here the handle isn't in the multi handle, so it is cleaned up directly; setting it to null
    // keeps Free from touching it again.
    if (!transfer->startError.empty() && transfer->easy != nullptr)
    {
        curl_easy_cleanup(transfer->easy);
        transfer->easy = nullptr;
    }
    // Refused transfers are listed too, so the next perform can report them and the client isn't
    // called from inside the start.
    s_Transfers.push_back(transfer);
    return transfer;
}

void CancelWebTransfer(WebTransfer* transfer)
{
    if (transfer == nullptr)
        return;
    transfer->client = nullptr;
    Forget(transfer);
    if (s_InPerform)
        s_Cancelled.push_back(transfer);
    else
        Free(transfer);
}

void PerformWebTransfers()
{
    if (s_Transfers.empty() && s_Cancelled.empty())
        return;
    // Refusals made at the start end here, as a failure would.
    std::vector<WebTransfer*> refused;
    // Collected first, because Forget erases from s_Transfers and would upset this loop.
    for (WebTransfer* transfer : s_Transfers)
    {
        if (!transfer->startError.empty())
            refused.push_back(transfer);
    }
    for (WebTransfer* transfer : refused)
    {
        Forget(transfer);
        if (transfer->client != nullptr)
            transfer->client->OnFailed(transfer->startError);
        Free(transfer);
    }

    s_InPerform = true;
    int running = 0;
    curl_multi_perform(Multi(), &running);
    s_InPerform = false;
    // Freed before the messages are read: removing a handle also drops its pending message, so the
    // loop below can't meet a freed transfer.
    for (WebTransfer* transfer : s_Cancelled)
        Free(transfer);
    s_Cancelled.clear();

    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(), &left))
    {
        if (message->msg != CURLMSG_DONE)
            continue;
        WebTransfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
        // Copied now, because Complete removes the handle and the message doesn't outlive that.
        const CURLcode result = message->data.result;
        if (transfer != nullptr)
            Complete(transfer, result);
    }
}

size_t GetActiveWebTransferCount()
{
    // Includes refused transfers not yet reported, but not cancelled ones waiting to be freed.
    return s_Transfers.size();
}
