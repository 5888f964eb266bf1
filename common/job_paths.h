// The files one generator job reads and the files it writes, checked before anything is
// written: no output may be one of the inputs or another output of the same job, whether by
// name or through a link (symbolic or hard), and an output that exists already must be a
// regular file (it is replaced whole when the job completes).
#pragma once

#include <string>
#include <vector>

namespace vantor::common {

struct JobFile {
  std::string path;
  std::string role;  // how messages call it: "package", "C source table", "WAV file", ...
};

// The first clash as a message naming the files and why; empty when there is none.
std::string checkJobPaths(const std::vector<JobFile>& inputs, const std::vector<JobFile>& outputs);

// True when both paths name the same file, by name (links followed, also to a file that does
// not exist yet) or as the same existing file.
bool sameFilePath(const std::string& a, const std::string& b);

}  // namespace vantor::common
