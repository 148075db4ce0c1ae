// tests/Support/ReportedPort.h
// The port a program run by a test hosts on, as the program reports it while it runs. The program binds
// a port of the system's choice (port 0) and prints "<mark><port>" once it holds it, so that no other
// program (the suite runs many at once) can take the port between a probe and the bind. Every line the
// program prints goes to Read (a process runner's OutputLineHandler, ProcessRun.h), and End says that
// the run is over, so that a wait never outlasts the program.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

class ReportedPort
{
public:
    explicit ReportedPort(std::string mark) : m_Mark(std::move(mark)) {}

    // Takes the port from the first line that begins with the mark and names a port (1 to 65535).
    void Read(const std::string& line)
    {
        if (line.rfind(m_Mark, 0) != 0)
            return;
        const long port = std::strtol(line.c_str() + m_Mark.size(), nullptr, 10);
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Port != 0 || port <= 0 || port > 65535)
            return;
        m_Port = int(port);
        m_Changed.notify_all();
    }

    // The run is over: a wait that has no port yet answers 0.
    void End()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Ended = true;
        m_Changed.notify_all();
    }

    // The port reported so far, 0 before it came; never waits.
    int Port() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Port;
    }

    // Waits for the port: 0 when the run ended without reporting one, or when it neither reported nor
    // ended within `hangBound` (a hung program; a slow one still reports or ends well before).
    int Wait(std::chrono::seconds hangBound = std::chrono::seconds(300))
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait_for(lock, hangBound, [this] { return m_Port != 0 || m_Ended; });
        return m_Port;
    }

private:
    const std::string m_Mark;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Port = 0;
    bool m_Ended = false;
};
