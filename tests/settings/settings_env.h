// A private LOCALAPPDATA and USERPROFILE for each settings test, restored
// afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/file_error.h"
#include "test_env.h"

namespace kaldo::testing {

class SettingsEnvTest : public ::testing::Test {
 public:
  // On Windows a death test's statement runs in a new process, which sets the
  // fixture up again: with this variable set it takes over the parent's folder.
  static constexpr const char* SHARED_ROOT = "KALDO_SETTINGS_TEST_ROOT";

 protected:
  void SetUp() override {
    const auto shared = get_env(SHARED_ROOT);
    root_ = shared ? path_from_utf8(*shared) : make_temp_dir("kaldo_settings_");
    local_appdata_.set((root_ / "local").string());
    user_profile_.set((root_ / "profile").string());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  std::filesystem::path root_;
  ScopedEnv local_appdata_{"LOCALAPPDATA"};
  ScopedEnv user_profile_{"USERPROFILE"};
  ScopedEnv home_{"HOME"};
};

}  // namespace kaldo::testing
