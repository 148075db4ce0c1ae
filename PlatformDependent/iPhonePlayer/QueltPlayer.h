// PlatformDependent/iPhonePlayer/QueltPlayer.h
// The player core's entry points for the application shell (Classes/ShellPlayerEntryPoints.h), and
// the call that hands them to the shell. The touch and accelerometer entries are in
// InputEntryPoints.h.
//
// As the desktop shell ends the process itself: QueltInitApplication answers false after a failed
// start-up (its lines are printed; the shell exits with status 1), and QueltPlayerLoop answers false
// once the input manager's quit flag is set (the shell then calls QueltCleanup and exits with 0).
// Main thread only.
#pragma once

// Reads nothing: the player has no command-line options of its own.
void QueltParseCommandLine(int argc, char** argv);
bool QueltInitApplication(const char* bundlePath);
// Runs the input frame step unless paused.
void QueltInputProcess();
// Runs one frame unless paused; false when the player asked to quit.
bool QueltPlayerLoop();
// A window's key reaches the input manager as the next frames' key state (axes, buttons, GetKey).
void QueltSetKeyState(int key, bool down);
// Background pause (2) or resume (0), then the preferences are written.
void QueltPause(bool pause);
// Cleans up everything, forcing the quit.
void QueltCleanup();

int QueltGetTargetResolution();
bool QueltIsRenderingAPISupported(int api);
bool QueltHasRenderingAPIExtension(const char* name);
// Before start-up has finished the default; then the current quality level's anti-aliasing in 0..4.
int QueltGetDesiredMSAASampleCount(int defaultCount);

// Inert profiler counters.
void* QueltCreateProfilerCounter(const char* name);
void QueltDestroyProfilerCounter(void* counter);
void QueltStartProfilerCounter(void* counter);
void QueltEndProfilerCounter(void* counter);

// Fills the shell's entry-point table with the functions above and the input entries.
void InstallQueltPlayerEntryPoints();
