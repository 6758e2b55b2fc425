// A process that holds or asks for a folder lock for the folder lock tests:
//   folder_lock_holder <folder>
// prints "pid <n>", then answers one line per command read from its standard
// input: "acquire" (the result, as `describe` gives it), "check" (yes, no or
// unknown) and "release" ("released"). The end of its input releases the lock
// and ends it.
#include <iostream>
#include <string>

#include "common/file_error.h"
#include "storage/folder_lock.h"

namespace {

using kaldo::LockResult;
using kaldo::LockState;

// "acquired", "acquired <pid of the dead holder>", "held <pid> <host>",
// "unreadable <fault>" or "failed <message>".
std::string describe(const LockResult& r) {
  switch (r.state) {
    case LockState::acquired:
      return r.holder ? "acquired " + std::to_string(r.holder->pid) : "acquired";
    case LockState::held:
      return "held " + std::to_string(r.holder->pid) + " " + r.holder->host;
    case LockState::unreadable:
      return "unreadable " + std::to_string(static_cast<int>(r.fault));
    case LockState::failed:
      return "failed " + r.message;
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: folder_lock_holder <folder>\n";
    return 2;
  }
  kaldo::FolderLock lock(kaldo::path_from_utf8(argv[1]));
  std::cout << "pid " << kaldo::this_process().pid << std::endl;
  std::string command;
  while (std::getline(std::cin, command)) {
    if (!command.empty() && command.back() == '\r') command.pop_back();
    if (command == "acquire") {
      std::cout << describe(lock.acquire()) << std::endl;
    } else if (command == "check") {
      const auto c = lock.check();
      std::cout << (c == kaldo::FolderLock::Check::yes  ? "yes"
                    : c == kaldo::FolderLock::Check::no ? "no"
                                                        : "unknown")
                << std::endl;
    } else if (command == "release") {
      lock.release();
      std::cout << "released" << std::endl;
    } else {
      std::cout << "unknown command" << std::endl;
    }
  }
  return 0;
}
