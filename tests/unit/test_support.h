// Small fixtures shared by the unit tests.
#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "platform/host/host.h"

namespace test_support {

// A fresh empty folder that is the current directory for the lifetime of the object.
class TempFolder {
  public:
    TempFolder() {
        char pattern[] = "/tmp/qv8-test-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        path_ = pattern;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempFolder() {
        std::filesystem::current_path(old_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path old_;
};

} // namespace test_support
