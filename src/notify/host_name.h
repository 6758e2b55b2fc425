// The computer's name as the system gives it, for the messages that leave it.
#pragma once

#include <string>

namespace kaldo {

// The host name (Windows: the DNS host name, else the NetBIOS one); "?"
// when the system gives none.
std::string host_name();

}  // namespace kaldo
