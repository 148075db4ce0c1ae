// The test web server (web_server.py) as a child process: started on first use, stopped at exit.
#pragma once
#include <string>

struct TestWebServer
{
    std::string base;    // http://127.0.0.1:port
    std::string other;   // http://127.0.0.2:port
    std::string closed;  // http://127.0.0.1:port where nothing listens
    std::string secure;  // https://127.0.0.1:port with a self-signed certificate, or empty without openssl
    std::string scratch; // the server's own folder, removed at exit
    std::string failure;
};

// The running server, or one whose `failure` says why it did not start.
const TestWebServer& GetTestWebServer();
