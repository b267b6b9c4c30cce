#pragma once

#include <windows.h>

#include <vector>

namespace vq {

// The security of the session's pipe: this process's own user as its owner,
// the one a client trusts, and a DACL that grants full access to that user,
// to SYSTEM and to the administrators, and to nobody else (the system's
// default would let everyone read).
class OwnUserPipeSecurity {
 public:
  // Builds the descriptor. False, with GetLastError set, when the process's
  // user cannot be read or the descriptor cannot be made; the pipe must then
  // not be created with a weaker one.
  bool Build();
  // For CreateNamedPipeW; valid while this object lives and after Build.
  SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }
  const SECURITY_DESCRIPTOR* Descriptor() const { return &descriptor_; }

 private:
  std::vector<unsigned char> user_;
  std::vector<unsigned char> system_;
  std::vector<unsigned char> administrators_;
  std::vector<unsigned char> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace vq
