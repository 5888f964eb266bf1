/*
 * Decides whether a member name is a plain file name, testing in turn for an empty name, an
 * absolute path, a ".." part, a backslash, a '/' and ".", and returning the first reason found.
 */
#include "bundle/member_names.h"

namespace vantor::bundle {
namespace {

// Whether one of the parts of `name` between '/' or '\' is "..".
bool hasParentPart(const std::string& name) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      // Both separators split parts, and a part must be exactly two dots: "a\..\b" has one, "..."
      // and "..a" do not.
      if (name.compare(start, i - start, "..") == 0 && i - start == 2) return true;
      start = i + 1;
    }
  }
  return false;
}

}  // namespace

std::string memberNameProblem(const std::string& name) {
  if (name.empty()) return "it has no name";
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (name[0] == '/' || name[0] == '\\' || drive) return "it is an absolute path";
  if (hasParentPart(name)) return "it climbs out of its folder with \"..\"";
  if (name.find('\\') != std::string::npos) return "it has a backslash in its name";
  if (name.find('/') != std::string::npos) return "it lies in a folder";
  if (name == ".") return "it names the folder itself";
  return {};
}

}  // namespace vantor::bundle
