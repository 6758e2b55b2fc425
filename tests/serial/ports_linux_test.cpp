/*
 * Checks the Linux port listing and the console test against small dev, sys and proc trees built
 * in a temporary folder. A case describes its tree as nodes; build() turns them into files,
 * folders and links and returns the three roots, which go to the code under test in place of the
 * system's own. Where a case needs a true character device, a link or a device number leads to the
 * fixture's pseudo-terminal. The last test looks at the machine's real ports instead.
 */
#include "serial/ports_linux.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>

#include "pty.h"
#include "serial/serial_port.h"
#include "test_env.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;
using test::Pty;

// One thing in a fake /dev, /sys, /proc tree. In paths and arguments
// "{root}" is the tree's folder, "{pty}" a real pseudo-terminal's path and
// "{pty_dev}" its device number as "major:minor".
struct Node {
  enum Kind {
    Tty,   // dev/<path> and sys/class/tty/<path>/: a tty the kernel knows
    Uart,  // as Tty, plus device/ and, unless arg is empty, a `type` file with arg
    File,  // an empty file at <path>
    Dir,   // a folder at <path>
    Link,  // a symbolic link at <path> to arg
    Text,  // a file at <path> holding arg
  };
  Kind kind;
  // For Tty and Uart a bare tty name, used without expansion; for the other kinds a path relative
  // to the case's root.
  std::string path;
  std::string arg = {};
};

struct ListingCase {
  const char* label;
  std::vector<Node> nodes;
  // Order counts: the whole vector is compared, so the right names in the wrong order fail.
  std::vector<std::string> expected;  // names under dev/
};

class TtyListing : public ::testing::Test {
 protected:
  // Each search restarts at the front, so a value that held its own key would loop forever. The
  // closing brace is part of the key, which keeps "{pty}" from matching inside "{pty_dev}".
  std::string expand(std::string text) const {
    const struct {
      std::string key, value;
    } keys[] = {{"{root}", dir_.path().string()}, {"{pty}", pty_.path()}, {"{pty_dev}", pty_dev()}};
    for (const auto& k : keys) {
      for (std::size_t at; (at = text.find(k.key)) != std::string::npos;) {
        text.replace(at, k.key.size(), k.value);
      }
    }
    return text;
  }

  std::string pty_dev() const {
    struct stat st {};
    ::stat(pty_.path().c_str(), &st);
    // st_rdev is the number of the device the node stands for; st_dev would be that of the file
    // system holding the node.
    return std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  }

  // A fresh tree for every case.
  TtyRoots build(const std::vector<Node>& nodes, const fs::path& at) const {
    // The three roots exist even for an empty node list, so such a tree means "no consoles known"
    // rather than "roots missing".
    fs::create_directories(at / "dev");
    fs::create_directories(at / "sys" / "class" / "tty");
    fs::create_directories(at / "proc");
    for (const Node& node : nodes) {
      const fs::path path = at / expand(node.path);
      const fs::path tty_dir = at / "sys" / "class" / "tty" / node.path;
      switch (node.kind) {
        case Node::Uart:
          fs::create_directories(tty_dir / "device");
          // An empty arg leaves the `type` file out, which is how ttyS3 in the cases gets a device
          // folder but no type.
          if (!node.arg.empty()) testing::write_bytes(tty_dir / "type", node.arg + "\n");
          [[fallthrough]];
        case Node::Tty:
          fs::create_directories(tty_dir);
          // A regular file stands in for the device node. Its folder under sys/class/tty is what
          // tells it from a File node, which the listing must drop as stale.
          testing::write_bytes(at / "dev" / node.path, "");
          break;
        case Node::File:
          testing::write_bytes(path, "");
          break;
        case Node::Dir:
          fs::create_directories(path);
          break;
        case Node::Link:
          fs::create_directories(path.parent_path());
          // A relative target is resolved from the link's own folder, so "ttyS0" at dev/ttyUSB9
          // means dev/ttyS0. The target need not exist, which allows dangling links.
          fs::create_symlink(expand(node.arg), path);
          break;
        case Node::Text:
          testing::write_bytes(path, expand(node.arg));
          break;
      }
    }
    return {at / "dev", at / "sys", at / "proc"};
  }

  // Both members are new for each test but shared by the cases within one, so every tree needs a
  // subfolder of its own.
  const testing::TempDir dir_{"kaldo_serial_"};
  Pty pty_;
};

TEST_F(TtyListing, ListsSerialPortsOnlyAndNeverAConsole) {
  using enum Node::Kind;
  // In the two cases about console numbers, ttyX0 has no entry under dev, so the device number is
  // all that ties ttyUSB3 to the console. In the last case three names lead to one device, and
  // ttyACM0 is kept, though it is a link, because its family comes first.
  const ListingCase cases[] = {
      {"families in order, numbers by value, other names skipped",
       {{Tty, "ttyUSB10"},
        {Tty, "ttyUSB2"},
        {Tty, "ttyUSB0"},
        {Tty, "ttyACM1"},
        {Tty, "ttyAMA0"},
        {Tty, "rfcomm0"},
        {Uart, "ttyS4", "4"},
        {Tty, "tty0"},
        {Tty, "ttyUSB"},
        {Tty, "ttyUSBx1"},
        {Tty, "ttyS1a"},
        {Tty, "console"},
        {Tty, "ttyprintk"}},
       {"ttyACM1", "ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyAMA0", "ttyS4", "rfcomm0"}},
      {"ttyS only with a UART behind it",
       {{Tty, "ttyS0"},
        {Uart, "ttyS1", "0"},
        {Uart, "ttyS2", "4"},
        {Uart, "ttyS3"},
        {Uart, "ttyS5", "n/a"}},
       {"ttyS2"}},
      {"the console named in sys, and links to it, are not listed",
       {{Uart, "ttyS0", "4"},
        {Uart, "ttyS1", "4"},
        {Text, "sys/class/tty/console/active", "tty0 ttyS0\n"},
        {Link, "dev/ttyUSB9", "ttyS0"},
        {Link, "dev/ttyACM0", "{root}/dev/ttyS0"}},  // the fake tree's console
       {"ttyS1"}},
      {"the console named in proc is not listed",
       {{Tty, "ttyUSB0"},
        {Tty, "ttyUSB1"},
        {Text, "proc/consoles", "ttyUSB0              -W- (EC p  )  188:0\n"}},
       {"ttyUSB1"}},
      {"a device that is a console by its number in proc is not listed",
       {{Link, "dev/ttyUSB3", "{pty}"},
        {Text, "proc/consoles", "ttyX0                -W- (EC p a)    {pty_dev}\n"}},
       {}},
      {"a device that is a console by its number in sys is not listed",
       {{Link, "dev/ttyUSB3", "{pty}"},
        {Text, "sys/class/tty/console/active", "ttyX0\n"},
        {Text, "sys/class/tty/ttyX0/dev", "{pty_dev}\n"}},
       {}},
      {"links to devices count; dangling links, folders and stale files do not",
       {{Link, "dev/ttyUSB97", "{pty}"},
        {Link, "dev/ttyUSB5", "{root}/nowhere/ttyUSB5"},
        {Link, "dev/ttyACM2", "{root}"},
        {Dir, "dev/ttyUSB6"},
        {File, "dev/ttyUSB4"}},
       {"ttyUSB97"}},
      {"a link named ttyS to a pseudo-terminal needs no UART",
       {{Link, "dev/ttyS9", "{pty}"}},
       {"ttyS9"}},
      {"several names of one device list it once",
       {{Tty, "ttyUSB1"}, {Link, "dev/ttyUSB0", "ttyUSB1"}, {Link, "dev/ttyACM0", "ttyUSB1"}},
       {"ttyACM0"}},
  };
  int n = 0;
  for (const ListingCase& c : cases) {
    const fs::path at = dir_.path() / std::to_string(n++);
    const TtyRoots roots = build(c.nodes, at);
    std::vector<std::string> expected;
    // Ports are expected under the name found in dev, not under the target of a link: ttyUSB97
    // stays dev/ttyUSB97.
    for (const std::string& name : c.expected) expected.push_back((at / "dev" / name).string());
    EXPECT_EQ(list_tty_ports(roots), expected) << c.label;
  }
}

TEST_F(TtyListing, MissingRootsGiveAnEmptyList) {
  // Never created, so the listing must take absent folders as empty; an exception would fail the
  // test.
  const fs::path nowhere = dir_.path() / "nowhere";
  EXPECT_TRUE(list_tty_ports({nowhere / "dev", nowhere / "sys", nowhere / "proc"}).empty());
}

TEST_F(TtyListing, ConsoleTestFollowsLinksAndDeviceNumbers) {
  const fs::path at = dir_.path() / "c";
  const TtyRoots quiet = build({}, at / "quiet");
  const TtyRoots console =
      build({{Node::Text, "proc/consoles", "ttyX0 -W- (EC p a) {pty_dev}\n"}}, at / "console");
  // Lies outside both trees, in a folder that the build() calls above have already made.
  const fs::path link = at / "link";
  fs::create_symlink(pty_.path(), link);
  for (const fs::path& path : {fs::path(pty_.path()), link}) {
    EXPECT_FALSE(is_system_console(path, quiet)) << path;
    EXPECT_TRUE(is_system_console(path, console)) << path;
  }
}

// The real listing opens nothing; the kernel's console must never be in it.
TEST(RealTtyListing, NeverListsTheConsole) {
  // Where this file is absent the loop runs zero times and the test passes. A line such as "tty0
  // ttyS0" gives two checks, /dev/tty0 and /dev/ttyS0.
  std::ifstream active("/sys/class/tty/console/active");
  const std::vector<std::string> ports = list_com_ports();
  for (std::string name; active >> name;) {
    EXPECT_THAT(ports, ::testing::Not(::testing::Contains("/dev/" + name)));
  }
}

}  // namespace
}  // namespace kaldo
