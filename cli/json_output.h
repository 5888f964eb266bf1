// --progress=json's output: the JSON writer on the real standard error, and everything else that
// is written to file descriptor 2 meanwhile (the lines of the libraries we load included) passed
// on as its message events, so that standard error holds JSON lines and nothing else.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "cli/progress_json.h"

namespace vantor::cli {

class JsonOutput {
 public:
  explicit JsonOutput(std::string command);
  // Restores standard error after passing on what is left of it.
  ~JsonOutput();
  JsonOutput(const JsonOutput&) = delete;
  JsonOutput& operator=(const JsonOutput&) = delete;

  JsonProgress& json() { return *json_; }

 private:
  void passOn();  // the reader thread
  int realFd_ = -1;
  std::FILE* real_ = nullptr;
  int pipeRead_ = -1;
  std::unique_ptr<JsonProgress> json_;
  std::thread reader_;
};

}  // namespace vantor::cli
