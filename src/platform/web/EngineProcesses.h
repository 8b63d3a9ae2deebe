// The programs the web engine runs pages and their network in, beside the page host: what a page
// host that ends abruptly leaves behind. No engine header is needed to name them.
#pragma once

#include <string>
#include <vector>

namespace web {

inline const std::vector<std::string>& EngineProgramNames() {
  static const std::vector<std::string> names{"WebKitWebProcess", "WebKitNetworkProcess", "WebKitGPUProcess"};
  return names;
}

}  // namespace web
