// Path splitting and file tests shared by the data generators.
//
// A path splits into drive, folder, title and extension:
//   drive      a leading letter followed by ':', when present ("C:")
//   folder     what follows the drive up to and including the last '/' or '\'
//   title      the rest up to, not including, its last '.'; the whole rest when it has no '.'
//   extension  from that last '.' (included) to the end; empty when there is no '.'
// So C:\snd\hello.wav gives C:, \snd\, hello, .wav; a path ending in a separator has an empty
// title and extension. Both '/' and '\' separate folders. Results are never cut short.
#pragma once

#include <string>

namespace vantor::common {

struct PathParts {
  std::string drive;
  std::string folder;
  std::string title;
  std::string extension;
};

PathParts SplitPath(const std::string& path);

// The title; upper-cased (ASCII letters) when `upper` is set.
std::string GetPathTitle(std::string path, bool upper);

// Title and extension ("hello.wav"); the extension upper-cased when `upper` is set
// (hello.WAV). Empty when the title is empty, whatever the extension.
std::string GetPathFileName(std::string path, bool upper);

// The path with its extension replaced; a '.' is put in front of `ext` when it has none,
// and an empty `ext` gives no '.'. C:\snd\hello.wav with "enc" gives C:\snd\hello.enc.
std::string ReplaceExtension(std::string path, std::string ext);

// True when a directory entry (file or folder) matches the path, after white space has been
// removed from both ends. '*' and '?' in the last component match as wildcards. Any error
// counts as "does not exist".
bool FileExists(std::string path);

// The path made absolute against the current folder and normalised, as messages and results
// name an output; the path as given when that cannot be done (an empty path, say).
std::string AbsolutePath(const std::string& path);

}  // namespace vantor::common
