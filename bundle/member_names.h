// What a member of a release bundle may be called: a plain file name, so that wherever a member
// is written it lands in the folder asked for and nowhere else.
#pragma once

#include <string>

namespace vantor::bundle {

// Why `name` is no plain file name ("it is an absolute path", "it climbs out of its folder with
// \"..\"", "it has a backslash", "it lies in a folder", ...), or "" when it is one.
std::string memberNameProblem(const std::string& name);

}  // namespace vantor::bundle
