// A fresh folder for a test's files, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantor::test {

// The names in a folder (hidden ones too, not in sub-folders), sorted; empty when it cannot be
// read.
std::vector<std::string> entriesOf(const std::filesystem::path& folder);

// The generators' temporaries among them: hidden names ending in ".tmp".
std::vector<std::string> temporariesIn(const std::filesystem::path& folder);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string operator/(const std::string& name) const { return file(name); }
  // The names in the folder (hidden ones too, not in sub-folders), sorted.
  std::vector<std::string> entries() const { return entriesOf(path_); }

 private:
  std::filesystem::path path_;
};

}  // namespace vantor::test
