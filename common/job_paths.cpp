#include "common/job_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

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

Identity identityOf(const std::string& path) {
  Identity id;
  const std::string target = resolveOutputTarget(path);
  std::error_code error;
  std::filesystem::path name = std::filesystem::weakly_canonical(std::filesystem::absolute(target, error), error);
  id.name = error ? target : name.string();
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    id.exists = true;
    id.device = info.st_dev;
    id.inode = info.st_ino;
    id.mode = info.st_mode;
  }
  return id;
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
  std::vector<Identity> in;
  in.reserve(inputs.size());
  for (const JobFile& f : inputs) in.push_back(identityOf(f.path));
  std::vector<Identity> out;
  out.reserve(outputs.size());
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Identity id = identityOf(outputs[i].path);
    if (id.exists && S_ISDIR(id.mode)) return capitalised(quoted(outputs[i])) + " is a folder.";
    if (id.exists && !S_ISREG(id.mode)) {
      return capitalised(quoted(outputs[i])) + " exists and is not a regular file.";
    }
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      if (same(id, in[k])) {
        return capitalised(quoted(outputs[i])) + " would overwrite " + quoted(inputs[k]) + ".";
      }
    }
    for (std::size_t k = 0; k < i; ++k) {
      if (same(id, out[k])) {
        return capitalised(quoted(outputs[k])) + " and " + quoted(outputs[i]) +
               " are the same file; one would overwrite the other.";
      }
    }
    out.push_back(id);
  }
  return {};
}

}  // namespace vantor::common
