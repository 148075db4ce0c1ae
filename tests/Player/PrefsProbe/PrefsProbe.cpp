// A second process for the preferences tests: reads or writes the player's preferences store of the
// user's data folder (XDG_DATA_HOME as the caller set it).
//   prefs-probe get KEY          prints the key's text, or "<absent>"
//   prefs-probe set KEY TEXT     stores the text and syncs
#include "Runtime/Input/PlayerPrefs.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "get") == 0)
    {
        if (!PlayerPrefs::HasKey(argv[2]))
            std::printf("<absent>\n");
        else
            std::printf("%s\n", PlayerPrefs::GetString(argv[2]).c_str());
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "set") == 0)
    {
        PlayerPrefs::SetString(argv[2], argv[3]);
        PlayerPrefs::Sync();
        return 0;
    }
    std::fprintf(stderr, "usage: prefs-probe get KEY | set KEY TEXT\n");
    return 2;
}
