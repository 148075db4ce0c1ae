// Platform/Web/WebTransfer.h
// HTTP and HTTPS transfers for the player's web requests, over libcurl's multi interface. Nothing runs
// on a thread of its own: PerformWebTransfers (the frame loop's web-stream step) moves every transfer
// on without blocking and calls the clients' steps from inside it, so they run on the main thread and
// never inside a script.
//
// What a transfer does, and refuses (the standard safe form of an outside request):
//   * only http and https, redirects included (at most kMaxWebRedirects; more fail the transfer);
//   * TLS peer and host name checks stay on: a self-signed server fails the transfer;
//   * a header whose name or value holds CR or LF fails the transfer before anything is sent;
//   * credentials (user and password, both empty when the URL has none) are offered only after the
//     server asks (a basic or digest challenge), only to the URL's own scheme, host and port (never
//     after a redirect elsewhere), and a second refusal ends the transfer with the server's answer;
//   * a body longer than INT32_MAX bytes fails the transfer (callers keep 32-bit sizes), at its first
//     piece when the response declares such a length;
//   * a final status of 400 or more fails the transfer with its status line once the body is in (the
//     body stays with the client).
// Error texts never hold the URL (so never its user or password).
//
// Steps, in order, per transfer: OnResponse once the final response's headers are in (the raw header
// block of that response, the expected body length or -1); OnData for each piece of the body; then
// exactly one of OnFinished or OnFailed. A transfer refused at the start reports OnFailed from the next
// PerformWebTransfers. After CancelWebTransfer no step reaches the client.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr int kMaxWebRedirects = 10;

struct WebTransferRequest
{
    std::string url; // without user and password
    bool post = false;
    std::vector<uint8_t> body;                                // the POST body
    std::vector<std::pair<std::string, std::string>> headers; // extra header fields, in order
    std::string user;
    std::string password;
};

class WebTransferClient
{
public:
    virtual ~WebTransferClient() = default;
    virtual void OnResponse(const std::string& headerBlock, int64_t expectedLength) = 0;
    // Answers false to stop the transfer (it then fails with `error`, set by the client).
    virtual bool OnData(const uint8_t* data, size_t size) = 0;
    virtual void OnFinished() = 0;
    virtual void OnFailed(const std::string& error) = 0;
};

struct WebTransfer;

// Starts a transfer for `client`, which must outlive it or cancel it first. Never null.
WebTransfer* StartWebTransfer(const WebTransferRequest& request, WebTransferClient* client);
// Stops a transfer that has not reported its end; no step reaches its client afterwards. A transfer that
// has ended is freed by its end; calling this for it is a fault.
void CancelWebTransfer(WebTransfer* transfer);
// Moves every transfer on without waiting; runs the clients' steps.
void PerformWebTransfers();
// The transfers started and not yet ended or cancelled.
size_t GetActiveWebTransferCount();
