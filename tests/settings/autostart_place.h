// An autostart place of a test's own, removed afterwards: a scratch folder
// on POSIX, scratch keys under HKEY_CURRENT_USER on Windows. The user's own
// Run key and autostart folder are never touched.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "settings/autostart.h"
#include "test_env.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace kaldo::testing {

class AutostartPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    static std::mt19937_64 random{std::random_device{}()};
    root_key_ = "Software\\ORVIK\\kaldo_autostart_test_" + std::to_string(random());
    place_.run_key = root_key_ + "\\Run";
    place_.approved_key = root_key_ + "\\StartupApproved\\Run";
#else
    place_.folder = dir_.path() / "config" / "autostart";
#endif
  }
  void TearDown() override {
#ifdef _WIN32
    RegDeleteTreeW(HKEY_CURRENT_USER, path_from_utf8(root_key_).wstring().c_str());
#endif
  }

  AutostartPlace place_;
#ifdef _WIN32
  std::string root_key_;
#else
  TempDir dir_{"kaldo_autostart_"};
#endif
};

}  // namespace kaldo::testing
