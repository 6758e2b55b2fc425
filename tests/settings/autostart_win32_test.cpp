// The Run value read back with the registry's own calls, and Task Manager's
// switch beside it.
#include <gtest/gtest.h>

#include <vector>

#include "autostart_place.h"
#include "common/file_error.h"
#include "settings/autostart.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;

class RunValue : public testing::AutostartPlaceTest {
 protected:
  std::wstring key(const std::string& k) const { return path_from_utf8(k).wstring(); }

  // The value's type and text, or nothing when it is not there.
  std::optional<std::pair<DWORD, std::wstring>> run_value() const {
    DWORD type = 0, size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key(place_.run_key).c_str(), L"KALDO8 PC Logger",
                     RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size) != ERROR_SUCCESS)
      return std::nullopt;
    std::wstring data(size / sizeof(wchar_t), L'\0');
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, key(place_.run_key).c_str(), L"KALDO8 PC Logger",
                           RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(), &size),
              ERROR_SUCCESS);
    data.resize(wcsnlen(data.c_str(), data.size()));
    return std::pair{type, data};
  }

  // What Task Manager writes when the entry is switched on (02...) or off (03...).
  void set_switch(unsigned char first) const {
    const std::vector<unsigned char> data = {first, 0,    0,    0,    0xd4, 0x0d,
                                             0x43,  0x8d, 0xc8, 0x3b, 0xd9, 0x01};
    ASSERT_EQ(
        RegSetKeyValueW(HKEY_CURRENT_USER, key(place_.approved_key).c_str(), L"KALDO8 PC Logger",
                        REG_BINARY, data.data(), static_cast<DWORD>(data.size())),
        ERROR_SUCCESS);
  }
  bool switch_there() const {
    return RegGetValueW(HKEY_CURRENT_USER, key(place_.approved_key).c_str(), L"KALDO8 PC Logger",
                        RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }
};

TEST_F(RunValue, HoldsTheQuotedProgramAndItsArgument) {
  const fs::path program(L"C:\\Program Files\\ORVIK KALDO8 \u0141\u00f3d\u017a\\kaldo8_logger.exe");
  set_autostart(true, program, AUTOSTART_ARGUMENT, place_);
  const auto value = run_value();
  ASSERT_TRUE(value);
  EXPECT_EQ(value->first, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(value->second,
            L"\"C:\\Program Files\\ORVIK KALDO8 \u0141\u00f3d\u017a\\kaldo8_logger.exe\" "
            L"--autostart");

  set_autostart(false, program, AUTOSTART_ARGUMENT, place_);
  EXPECT_FALSE(run_value());

  // As Qt gives the program's path.
  set_autostart(true, L"C:/KALDO8/kaldo8_logger.exe", AUTOSTART_ARGUMENT, place_);
  ASSERT_TRUE(run_value());
  EXPECT_EQ(run_value()->second, L"\"C:\\KALDO8\\kaldo8_logger.exe\" --autostart");
}

TEST_F(RunValue, TaskManagersSwitchIsReadAndClearedWhenTurnedOnHere) {
  const fs::path program(L"C:\\KALDO8\\kaldo8_logger.exe");
  set_autostart(true, program, AUTOSTART_ARGUMENT, place_);
  set_switch(0x03);
  EXPECT_FALSE(autostart_registered(place_)) << "switched off in Task Manager";
  set_switch(0x02);
  EXPECT_TRUE(autostart_registered(place_));

  set_switch(0x03);
  set_autostart(true, program, AUTOSTART_ARGUMENT, place_);
  EXPECT_FALSE(switch_there());
  EXPECT_TRUE(autostart_registered(place_));

  set_switch(0x03);
  set_autostart(false, program, AUTOSTART_ARGUMENT, place_);
  EXPECT_FALSE(switch_there()) << "nothing is left behind";
}

TEST_F(RunValue, AKeyThatCannotBeWrittenGivesAClearError) {
  // A key's name has at most 255 characters.
  place_.run_key = root_key_ + "\\Run\\" + std::string(300, 'x');
  try {
    set_autostart(true, L"C:\\KALDO8\\kaldo8_logger.exe", AUTOSTART_ARGUMENT, place_);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_TRUE(e.code());
    EXPECT_NE(std::string(e.what()).find("HKEY_CURRENT_USER\\" + root_key_), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(autostart_registered(place_));
}

}  // namespace
}  // namespace kaldo
