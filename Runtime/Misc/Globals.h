// Runtime/Misc/Globals.h
// The process-wide object that sets up and tears down a few global services around the whole run:
// its constructor initialises the GUI clip globals and the screen manager, its destructor releases the
// GUI clip globals, the screen manager and the log handlers, in that order.
//
// Those services live in areas above this one, so the object is given them as a table of functions
// (an entry left null is skipped); the program defines the one instance (`gGlobals`) with the table
// of the areas it links, so it is constructed before main and destroyed at process exit.
#pragma once

struct GlobalServices
{
    void (*initGUIClipGlobals)() = nullptr;
    void (*initScreenManager)() = nullptr;
    void (*releaseGUIClipGlobals)() = nullptr;
    void (*releaseScreenManager)() = nullptr;
};

class Globals
{
public:
    explicit Globals(const GlobalServices& services);
    ~Globals();
    Globals(const Globals&) = delete;
    Globals& operator=(const Globals&) = delete;

private:
    GlobalServices m_Services;
};
