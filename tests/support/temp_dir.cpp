/*
 * Gives each test its own uniquely named folder under the system temporary directory, and deletes
 * it with everything inside when the TempDir is destroyed. Before deleting, it adds owner
 * permissions back to every folder so removal can reach all files. The free helpers list one
 * folder's names in sorted order and pick the hidden .tmp files out of that list.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>

namespace vantor::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantor-test-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so pattern then names the folder it created.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may take write permission away; give it back so everything can be removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  // Errors land in ignored, so an unreadable folder ends the walk instead of throwing from a
  // destructor.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    if (entry.is_directory(ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> temporariesIn(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  for (const std::string& name : entriesOf(folder)) {
    // A name must be longer than a dot plus ".tmp": ".a.tmp" (6 characters) counts, "..tmp" (5)
    // does not.
    if (name.size() > 5 && name[0] == '.' && name.ends_with(".tmp")) found.push_back(name);
  }
  return found;
}

}  // namespace vantor::test
