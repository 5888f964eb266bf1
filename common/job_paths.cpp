#include "common/job_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "common/output_file.h"

namespace vantor::common {
namespace {

struct Identity {
  std::string name;  // absolute, links followed as far as they exist
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
};

// Fills in the device, inode and mode of the file at `path`; false when there is none.
bool statInto(const std::string& path, Identity& id) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  id.exists = true;
  id.device = info.st_dev;
  id.inode = info.st_ino;
  id.mode = info.st_mode;
  return true;
}

Identity identityOf(const std::string& path) {
  Identity id;
  const std::string target = resolveOutputTarget(path);
  std::error_code error;
  std::filesystem::path name = std::filesystem::weakly_canonical(std::filesystem::absolute(target, error), error);
  id.name = error ? target : name.string();
  statInto(target, id);
  return id;
}

// An input that exists is known by its device and inode alone: an output can only be the same
// file when it exists too. Only a missing input needs its name.
Identity inputIdentityOf(const std::string& path) {
  Identity id;
  return statInto(path, id) ? id : identityOf(path);
}

bool same(const Identity& a, const Identity& b) {
  if (a.name == b.name) return true;
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

std::string quoted(const JobFile& file) { return "the " + file.role + " \"" + file.path + "\""; }

std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace

bool sameFilePath(const std::string& a, const std::string& b) { return same(identityOf(a), identityOf(b)); }

std::string checkJobPaths(const std::vector<JobFile>& inputs, const std::vector<JobFile>& outputs) {
  // Files by name and by device and inode, so long lists are checked in one pass each.
  std::unordered_map<std::string, std::size_t> inputNames;
  std::map<std::pair<dev_t, ino_t>, std::size_t> inputFiles;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const Identity id = inputIdentityOf(inputs[k].path);
    if (!id.name.empty()) inputNames.emplace(id.name, k);
    if (id.exists) inputFiles.emplace(std::make_pair(id.device, id.inode), k);
  }
  std::unordered_map<std::string, std::size_t> outputNames;
  std::map<std::pair<dev_t, ino_t>, std::size_t> outputFiles;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Identity id = identityOf(outputs[i].path);
    if (id.exists && S_ISDIR(id.mode)) return capitalised(quoted(outputs[i])) + " is a folder.";
    if (id.exists && !S_ISREG(id.mode)) {
      return capitalised(quoted(outputs[i])) + " exists and is not a regular file.";
    }
    const auto file = std::make_pair(id.device, id.inode);
    auto input = inputNames.find(id.name);
    std::optional<std::size_t> overwritten;
    if (input != inputNames.end()) overwritten = input->second;
    if (!overwritten && id.exists) {
      if (const auto it = inputFiles.find(file); it != inputFiles.end()) overwritten = it->second;
    }
    if (overwritten) {
      return capitalised(quoted(outputs[i])) + " would overwrite " + quoted(inputs[*overwritten]) + ".";
    }
    std::optional<std::size_t> other;
    if (const auto it = outputNames.find(id.name); it != outputNames.end()) other = it->second;
    if (!other && id.exists) {
      if (const auto it = outputFiles.find(file); it != outputFiles.end()) other = it->second;
    }
    if (other) {
      return capitalised(quoted(outputs[*other])) + " and " + quoted(outputs[i]) +
             " are the same file; one would overwrite the other.";
    }
    outputNames.emplace(id.name, i);
    if (id.exists) outputFiles.emplace(file, i);
  }
  return {};
}

}  // namespace vantor::common
