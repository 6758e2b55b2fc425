// The XDG autostart entry: where it goes, what a launcher makes of it, and
// folders it cannot be written to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "autostart_place.h"
#include "common/file_error.h"
#include "settings/autostart.h"
#include "test_env.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

using AutostartEntry = testing::AutostartPlaceTest;

TEST(XdgAutostartFolder, FollowsXdgConfigHomeOnlyWhenItIsAbsolute) {
  const struct {
    std::optional<std::string> xdg;
    fs::path expected;
  } cases[] = {
      {"/srv/cfg", "/srv/cfg/autostart"},
      {std::nullopt, "/home/ola/.config/autostart"},
      {"", "/home/ola/.config/autostart"},
      {"cfg", "/home/ola/.config/autostart"},  // relative: invalid, ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("(unset)"));
    EXPECT_EQ(xdg_autostart_folder(c.xdg, "/home/ola"), c.expected);
  }
}

TEST(XdgAutostartFolder, TheUsersPlaceComesFromTheEnvironment) {
  testing::ScopedEnv xdg("XDG_CONFIG_HOME");
  testing::ScopedEnv home("HOME");
  home.set("/home/ola");
  xdg.set("/srv/cfg");
  EXPECT_EQ(autostart_place().folder, fs::path("/srv/cfg/autostart"));
  xdg.set(std::nullopt);
  EXPECT_EQ(autostart_place().folder, fs::path("/home/ola/.config/autostart"));
}

TEST(DesktopExecArgument, QuotesAndEscapesAsTheDesktopEntryRulesSay) {
  const struct {
    std::string_view argument;
    std::string_view exec;
  } cases[] = {
      {"--autostart", "--autostart"},
      {"/opt/kaldo8/kaldo8_logger", "/opt/kaldo8/kaldo8_logger"},
      {"", R"("")"},
      {"/opt/ORVIK KALDO8/x", R"("/opt/ORVIK KALDO8/x")"},
      // Escaped for the quotes, then each backslash again for the string.
      {R"(/a"b)", R"("/a\\"b")"},
      {R"(/a\b)", R"("/a\\\\b")"},
      {"/a$HOME`x`", R"("/a\\$HOME\\`x\\`")"},
      {"/it's", R"("/it's")"},
      {"100%", "100%%"},
      {"/a b%f", R"("/a b%%f")"},
      {"/a\tb\nc", R"("/a\tb\nc")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(desktop_exec_argument(c.argument), c.exec);
  }
}

TEST_F(AutostartEntry, IsADesktopEntryThatStartsTheProgramWithItsArgument) {
  set_autostart(true, "/opt/ORVIK KALDO8/kaldo8_logger", AUTOSTART_ARGUMENT, place_);
  EXPECT_EQ(read_bytes(place_.folder / AUTOSTART_DESKTOP_FILE),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=KALDO8 PC Logger\n"
            "Exec=\"/opt/ORVIK KALDO8/kaldo8_logger\" --autostart\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(fs::directory_iterator(place_.folder)->path().filename(), AUTOSTART_DESKTOP_FILE)
      << "only the entry is left in the folder";
}

TEST_F(AutostartEntry, ARelativeProgramIsMadeAbsolute) {
  set_autostart(true, "kaldo8_logger", AUTOSTART_ARGUMENT, place_);
  const std::string text = read_bytes(place_.folder / AUTOSTART_DESKTOP_FILE);
  EXPECT_NE(
      text.find("Exec=" + desktop_exec_argument((fs::current_path() / "kaldo8_logger").string()) +
                " --autostart\n"),
      std::string::npos)
      << text;
}

// A desktop's own launcher (GLib's, as GNOME, Xfce and others start
// autostart entries) runs the program at a path full of characters that
// need quoting, and passes the arguments through.
TEST_F(AutostartEntry, ALauncherStartsTheProgramAtAnAwkwardPath) {
  if (std::system("command -v gio >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
  const fs::path folder = dir_.path() / "ORVIK KALDO8 \"Łódź\" it's $HOME `x` \\ \\\\ (2)";
  const fs::path program = folder / "kaldo8 logger";
  const fs::path out = dir_.path() / "started";
  write_bytes(program,
              "#!/bin/sh\n"
              "printf '%s\\n' \"$0\" \"$@\" > '" +
                  out.string() +
                  ".tmp'\n"
                  "mv '" +
                  out.string() + ".tmp' '" + out.string() + "'\n");
  fs::permissions(program, fs::perms::owner_all);
  // `%` in an argument: GLib looks for the program itself before it turns
  // "%%" into "%", so a path with `%` would not start under it at all.
  set_autostart(true, program, "--autostart 100%", place_);

  const fs::path entry = place_.folder / AUTOSTART_DESKTOP_FILE;
  ASSERT_EQ(std::system(("gio launch '" + entry.string() + "' 2>/dev/null").c_str()), 0)
      << read_bytes(entry);
  // The launcher does not wait for the program: wait for its record.
  for (int i = 0; i < 1500 && !fs::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(read_bytes(out), program.string() + "\n--autostart\n100%\n") << read_bytes(entry);
}

TEST_F(AutostartEntry, OffRemovesTheEntryAndOnReplacesOneThatWasSwitchedOff) {
  set_autostart(true, "/opt/kaldo8/kaldo8_logger", AUTOSTART_ARGUMENT, place_);
  set_autostart(false, "/opt/kaldo8/kaldo8_logger", AUTOSTART_ARGUMENT, place_);
  EXPECT_FALSE(fs::exists(place_.folder / AUTOSTART_DESKTOP_FILE));
  EXPECT_TRUE(fs::is_directory(place_.folder)) << "the folder is the desktop's, and stays";

  write_bytes(place_.folder / AUTOSTART_DESKTOP_FILE, "[Desktop Entry]\nHidden=true\n");
  ASSERT_FALSE(autostart_registered(place_));
  set_autostart(true, "/opt/kaldo8/kaldo8_logger", AUTOSTART_ARGUMENT, place_);
  EXPECT_TRUE(autostart_registered(place_));
}

TEST_F(AutostartEntry, AnEntrySwitchedOffByTheDesktopIsNotRegistered) {
  const struct {
    const char* name;
    std::string text;
    bool registered;
  } cases[] = {
      {"ours", desktop_entry("/opt/kaldo8/kaldo8_logger", AUTOSTART_ARGUMENT), true},
      {"hidden", "[Desktop Entry]\nExec=x\nHidden=true\n", false},
      {"hidden, spaced", "[Desktop Entry]\r\nHidden = true\r\n", false},
      {"GNOME's switch off", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
      {"not hidden", "[Desktop Entry]\nHidden=false\n", true},
      {"hidden in another group", "[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(place_.folder / AUTOSTART_DESKTOP_FILE, c.text);
    EXPECT_EQ(autostart_registered(place_), c.registered);
  }
  fs::remove(place_.folder / AUTOSTART_DESKTOP_FILE);
  fs::create_directory(place_.folder / AUTOSTART_DESKTOP_FILE);
  EXPECT_FALSE(autostart_registered(place_)) << "a folder in the entry's place";
}

// Each case makes the place unusable in its own way; root ignores
// permissions, so these need no missing rights.
TEST_F(AutostartEntry, AFolderThatCannotBeWrittenGivesAClearErrorAndKeepsTheEntry) {
  const fs::path entry = place_.folder / AUTOSTART_DESKTOP_FILE;
  const std::string old_entry = desktop_entry("/opt/old/kaldo8_logger", AUTOSTART_ARGUMENT);
  const struct {
    const char* name;
    bool on;
    std::function<fs::path()> spoil;  // returns the path the error names
  } cases[] = {
      {"a file in the folder's place", true,
       [&] {
         fs::remove_all(place_.folder);
         write_bytes(place_.folder, "x");
         return place_.folder;
       }},
      {"a file in its parent's place", true,
       [&] {
         fs::remove_all(place_.folder.parent_path());
         write_bytes(place_.folder.parent_path(), "x");
         return place_.folder;
       }},
      {"a folder in the temporary file's place", true,
       [&] {
         write_bytes(entry, old_entry);
         write_bytes(place_.folder / (std::string(AUTOSTART_DESKTOP_FILE) + ".tmp") / "x", "");
         return place_.folder / (std::string(AUTOSTART_DESKTOP_FILE) + ".tmp");
       }},
      {"a full folder in the entry's place, turned off", false,
       [&] {
         write_bytes(entry / "x", "");
         return entry;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.path() / "config");
    const fs::path named = c.spoil();
    try {
      set_autostart(c.on, "/opt/new/kaldo8_logger", AUTOSTART_ARGUMENT, place_);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_TRUE(e.code());
      EXPECT_NE(std::string(e.what()).find(named.string()), std::string::npos) << e.what();
    }
    if (fs::is_regular_file(entry)) {
      EXPECT_EQ(read_bytes(entry), old_entry);
    }
  }
}

// No HOME and no account entry leave a relative place: nothing is written
// or removed in the working folder.
TEST(AutostartPlaceless, NoHomeFolderIsAClearErrorAndNothingHappensHere) {
  testing::TempDir here;
  const fs::path before = fs::current_path();
  fs::current_path(here.path());
  const AutostartPlace place{.folder = ".config/autostart"};
  write_bytes(place.folder / AUTOSTART_DESKTOP_FILE, "[Desktop Entry]\n");
  try {
    set_autostart(true, "/opt/kaldo8/kaldo8_logger", AUTOSTART_ARGUMENT, place);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("No home folder"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(autostart_registered(place));
  EXPECT_NO_THROW(set_autostart(false, "/opt/kaldo8/kaldo8_logger", AUTOSTART_ARGUMENT, place));
  EXPECT_EQ(read_bytes(place.folder / AUTOSTART_DESKTOP_FILE), "[Desktop Entry]\n");
  fs::current_path(before);
}

}  // namespace
}  // namespace kaldo
