// The vector of arguments or environment entries that exec and posix_spawn
// take: a pointer to each string's characters, then a null. The strings must
// outlive it; the callee never writes through the pointers.
#pragma once

#include <string>
#include <vector>

namespace velquora::support {

inline std::vector<char*> ExecVector(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const std::string& s : strings)
    pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace velquora::support
