#include "core/thread_name.h"

#include <string>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <pthread.h>
#endif

namespace kaldo {

void set_current_thread_name(std::string_view name) {
#if defined(_WIN32)
  // SetThreadDescription exists from Windows 10 1607 on; look it up so that
  // older systems still start.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  const auto proc = ::GetProcAddress(kernel, "SetThreadDescription");
  if (proc == nullptr) return;
  const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(proc));
  const std::wstring wide(name.begin(), name.end());  // our names are ASCII
  set_description(::GetCurrentThread(), wide.c_str());
#elif defined(__linux__)
  constexpr std::size_t MAX_LINUX_NAME = 15;
  const std::string cut(name.substr(0, MAX_LINUX_NAME));
  ::pthread_setname_np(::pthread_self(), cut.c_str());
#else
  (void)name;
#endif
}

}  // namespace kaldo
