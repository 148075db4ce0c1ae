// tests/Game/GameDataHome.h
// The base of the game's in-process script tests: each test gets an XDG_DATA_HOME of its own (the
// preferences live there, and the settings' reset deletes every key), and the player's preferences are
// read afresh from it.
#pragma once
#include "Runtime/Input/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class GameDataHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_DataHome =
            std::filesystem::path(QUELT_TEST_SCRATCH) /
            (std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_DataHome);
        std::filesystem::create_directories(m_DataHome);
        setenv("XDG_DATA_HOME", m_DataHome.c_str(), 1);
        PlayerPrefs::SetStoreFolder(std::string());
    }
    void TearDown() override
    {
        PlayerPrefs::SetStoreFolder(std::string());
        unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(m_DataHome);
    }
    // The preferences as a fresh read of the file finds them.
    static void Reload() { PlayerPrefs::SetStoreFolder(std::string()); }
    std::filesystem::path PrefsFile() const { return m_DataHome / "quelt" / "playerprefs.txt"; }

    std::filesystem::path m_DataHome;
};
