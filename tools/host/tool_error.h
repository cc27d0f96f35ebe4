#pragma once

#include <stdexcept>
#include <string>

namespace tyx::host {

// A failure the user can act on; its text is printed as the one-line error.
class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tyx::host
