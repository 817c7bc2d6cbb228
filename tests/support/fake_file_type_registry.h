#pragma once
// A file-type registry that only records what it was asked to register, or fails as told.
#include <stdexcept>
#include <vector>

#include "platform/file_type_registry.h"

namespace tavorin::test {

class FakeFileTypeRegistry final : public FileTypeRegistry {
 public:
  void register_file_type(const FileTypeRegistration& r) override {
    registered.push_back(r);
    if (fail) throw std::runtime_error("registration failed");
  }
  std::vector<FileTypeRegistration> registered;
  bool fail = false;
};

}  // namespace tavorin::test
