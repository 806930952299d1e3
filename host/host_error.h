#pragma once
// A refused call or a failure inside a gateway body, carried to the
// exception barrier, which raises it as the host's error once the body's
// buffers are released.

#include <stdexcept>
#include <string>

namespace hullkit::host {

class HostError : public std::runtime_error {
 public:
  // id: "<module>:<reason>"; message: the text the user sees after the
  // module's name and ": ", which the host puts before it.
  HostError(std::string id, const std::string& message)
      : std::runtime_error(message), id_(std::move(id)) {}
  const std::string& id() const { return id_; }

 private:
  std::string id_;
};

// Thrown by a body that saw interrupt_pending(): the exception barrier ends
// the call as the host's own interrupt once the body's objects are released.
struct Interrupted {};

}  // namespace hullkit::host
