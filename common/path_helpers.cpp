/*
 * Splits paths into drive, folder, title and extension, builds names from those parts, and tests
 * whether a path names an existing entry, with wildcards allowed in its last part. SplitPath
 * underlies GetPathTitle, GetPathFileName and ReplaceExtension. FileExists trims the path and
 * tries it as written, then again with every '\' turned into '/'. AbsolutePath relies on
 * std::filesystem and falls back to the path as given.
 */
#include "common/path_helpers.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace vantor::common {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::string upperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// '*' matches any run of characters, '?' exactly one; everything else matches itself.
bool wildcardMatch(const char* pattern, const char* name) {
  // When a later character fails to match after a '*', the match goes back to that star and lets
  // it take one more character of the name. For "a*c" against "abbc", the star first takes nothing
  // and 'c' fails on 'b'; it then takes "b", fails again, takes "bb", and 'c' matches the last
  // character. Comparison is case-sensitive.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '?' || (*pattern != '*' && *pattern == *name)) {
      ++pattern;
      ++name;
    } else if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // Stars left over at the end of the pattern match the empty rest of the name.
  return *pattern == '\0';
}

bool entryExists(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return true;
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only a last part holding '*' or '?' gets a folder scan; otherwise a failed stat means the
  // entry is absent.
  if (pattern.find_first_of("*?") == std::string::npos) return false;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  // readdir lists "." and ".." as well, so a pattern such as "*" or ".*" matches in any folder
  // that can be opened.
  while (const dirent* entry = ::readdir(dir)) {
    if (wildcardMatch(pattern.c_str(), entry->d_name)) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

PathParts SplitPath(const std::string& path) {
  PathParts parts;
  std::size_t pos = 0;
  // A drive is recognised on any platform, so "C:x" gives drive "C:" and title "x".
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    parts.drive = path.substr(0, 2);
    pos = 2;
  }
  std::size_t lastSep = std::string::npos;
  for (std::size_t i = pos; i < path.size(); ++i) {
    if (isSeparator(path[i])) lastSep = i;
  }
  if (lastSep != std::string::npos) {
    parts.folder = path.substr(pos, lastSep + 1 - pos);
    pos = lastSep + 1;
  }
  const std::string rest = path.substr(pos);
  // The last '.' is searched for only after the last separator, so "a.b/c" gives folder "a.b/",
  // title "c" and no extension, while ".cfg" gives an empty title and extension ".cfg".
  const std::size_t dot = rest.find_last_of('.');
  if (dot == std::string::npos) {
    parts.title = rest;
  } else {
    parts.title = rest.substr(0, dot);
    parts.extension = rest.substr(dot);
  }
  return parts;
}

std::string GetPathTitle(std::string path, bool upper) {
  if (path.empty()) return {};
  std::string title = SplitPath(path).title;
  return upper ? upperAscii(std::move(title)) : title;
}

std::string GetPathFileName(std::string path, bool upper) {
  if (path.empty()) return {};
  const PathParts parts = SplitPath(path);
  // So ".cfg" gives an empty name here.
  if (parts.title.empty()) return {};
  if (parts.extension.empty()) return parts.title;
  return parts.title + (upper ? upperAscii(parts.extension) : parts.extension);
}

std::string ReplaceExtension(std::string path, std::string ext) {
  const PathParts parts = SplitPath(path);
  // Only the last extension is replaced: "pack.tar.gz" with "zip" gives "pack.tar.zip".
  std::string result = parts.drive + parts.folder + parts.title;
  if (!ext.empty()) {
    if (ext.front() != '.') result += '.';
    result += ext;
  }
  return result;
}

bool FileExists(std::string path) {
  const auto notSpace = [](char c) { return !std::isspace(static_cast<unsigned char>(c)); };
  // Leading and then trailing white space is cut, so "  a.txt \n" is tested as "a.txt".
  path.erase(path.begin(), std::find_if(path.begin(), path.end(), notSpace));
  path.erase(std::find_if(path.rbegin(), path.rend(), notSpace).base(), path.end());
  if (path.empty()) return false;
  if (entryExists(path)) return true;
  // A path written with '\' separators names the same entry as with '/'.
  if (path.find('\\') == std::string::npos) return false;
  // For example, "snd\hello.wav" is tried again as "snd/hello.wav".
  std::replace(path.begin(), path.end(), '\\', '/');
  return entryExists(path);
}

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  // lexically_normal works on the text alone: "/w/./out/../x" gives "/w/x" and symbolic links are
  // not followed. An empty path, or a failure, returns the input unchanged.
  return error || path.empty() ? path : full.lexically_normal().string();
}

}  // namespace vantor::common
