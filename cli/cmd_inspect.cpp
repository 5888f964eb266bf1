// vantor inspect [--table TABLE] [--extract DIR] FILE ...: what a download file holds, checked
// against what its header and, for a voice or image data package, its C source table claim;
// for a release bundle, its manifest and each of its download files.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bundle/bundle_reader.h"
#include "bundle/bundle_report.h"
#include "cli/args.h"
#include "release/bundle_trust.h"
#include "cli/command.h"
#include "common/input_file.h"
#include "cli/commands_list.h"
#include "common/path_helpers.h"
#include "download/slot_report.h"
#include "inspect/extraction.h"
#include "inspect/report_text.h"

namespace vantor::cli {
namespace {

using release::judgeBundleSignature;
using release::readTrustOptions;
using release::TrustOptions;

int usage(const std::string& message) { return usageError("inspect", message, nullptr); }


// The table the generators write beside a package: its path up to and including the last '.',
// then "h" ("h" alone when there is no '.').
std::string tableBeside(const std::string& package) {
  const auto dot = package.rfind('.');
  return dot == std::string::npos ? "h" : package.substr(0, dot + 1) + "h";
}

// Who signed a bundle that checked out, in one line; false when the signature is refused.
bool showSigner(const bundle::Bundle& bundle, const TrustOptions& trust) {
  bundle::SignatureVerdict verdict;
  bool required = false;  // inspect reports; the setting applies where a bundle is sent
  std::string problem;
  if (!judgeBundleSignature(bundle.manifestJson(), bundle.signature(), trust, verdict, required, problem)) {
    std::fprintf(stderr, "vantor inspect: %s\n", problem.c_str());
    return false;
  }
  std::printf("   %s\n", verdict.line().c_str());
  if (const std::string refusal = verdict.refusal(false); !refusal.empty()) {
    std::fprintf(stderr, "vantor inspect: %s: %s\n", bundle.path().c_str(), refusal.c_str());
    return false;
  }
  return true;
}

// A release bundle: its manifest and signer, then each of its download files inspected as a
// loose one is.
bool inspectBundle(const std::string& path, const TrustOptions& trust) {
  bundle::BundleCheck check;
  const auto opened = bundle::openBundle(path, &check);
  bool sound = opened != nullptr;
  for (const std::string& line : bundle::manifestLines(check)) std::printf("%s\n", line.c_str());
  if (opened) sound = showSigner(*opened, trust);
  for (const bundle::MemberCheck& m : check.members) {
    std::printf("\n%s: %s %s\n", path.c_str(), download::slotLabel(m.slot), m.file.c_str());
    if (!m.sha256.empty()) {
      for (const std::string& line : inspect::reportLines(m.inspection, "", {})) std::printf("%s\n", line.c_str());
    }
    for (const std::string& line : m.mismatches) std::printf("problem: %s\n", line.c_str());
  }
  if (!opened) std::fprintf(stderr, "vantor inspect: %s\n", check.failure().message().c_str());
  std::fflush(stdout);
  return sound;
}

// Inspects one file; true when it holds what it claims (and extraction, if asked, succeeded).
bool inspectOne(const std::string& path, const std::string& givenTable, const std::string& extractTo,
                const TrustOptions& trust) {
  std::printf("%s\n", path.c_str());
  if (bundle::looksLikeArchive(path)) {
    if (!givenTable.empty() || !extractTo.empty()) std::printf("   a release bundle: --table and --extract do not apply\n");
    return inspectBundle(path, trust);
  }
  std::vector<std::uint8_t> bytes;
  common::FileError error;
  if (!common::readInputFile(path, bytes, &error)) {
    std::fprintf(stderr, "vantor inspect: %s\n", error.message().c_str());
    return false;
  }
  const std::string tablePath = givenTable.empty() ? tableBeside(path) : givenTable;
  inspect::CTable table;
  std::string tableName;
  std::vector<std::string> tableErrors;
  std::vector<std::uint8_t> tableBytes;
  const bool haveTable = std::filesystem::is_regular_file(tablePath) && common::readInputFile(tablePath, tableBytes, &error);
  if (!givenTable.empty() && !haveTable) {
    std::fprintf(stderr, "vantor inspect: cannot read the table %s\n", givenTable.c_str());
    return false;
  }
  if (haveTable) {
    table = inspect::parseCTable(std::string_view(reinterpret_cast<const char*>(tableBytes.data()), tableBytes.size()));
    // A table found by its name alone that is no package table (a firmware's header file) is
    // left out quietly.
    if (table.kind != inspect::TableKind::Unknown || !givenTable.empty()) {
      tableName = tablePath;
      tableErrors = table.errors;
    }
  }
  const inspect::Inspection inspection = inspect::inspectDownloadFile(bytes, tableName.empty() ? nullptr : &table);
  for (const std::string& line : inspect::reportLines(inspection, tableName, tableErrors)) {
    std::printf("%s\n", line.c_str());
  }
  bool ok = !inspection.findings.anyProblem() && tableErrors.empty();
  if (!extractTo.empty()) {
    if (inspection.kind == inspect::PackageKind::None) {
      std::printf("   nothing to extract: not a voice or image data package with its table\n");
    } else {
      const inspect::ExtractionResult result = inspect::extractPackage(bytes, inspection, extractTo);
      for (const std::string& line : result.written) std::printf("   wrote %s\n", line.c_str());
      for (const std::string& line : result.failures) {
        std::fprintf(stderr, "vantor inspect: %s: %s\n", path.c_str(), line.c_str());
      }
      ok = ok && result.failures.empty();
    }
  }
  std::fflush(stdout);
  return ok;
}

}  // namespace

int runInspect(int argc, char** argv) {
  const Args args(argc, argv, optionRules("inspect"));
  if (!args.ok()) return usage(args.error());
  const std::vector<std::string>& files = args.positional();
  if (files.empty()) return usage("no file given");
  const std::string table = args.value("--table").value_or("");
  if (args.has("--table") && table.empty()) return usage("--table needs a file");
  if (!table.empty() && files.size() > 1) return usage("--table goes with one FILE only");
  const std::string extract = args.value("--extract").value_or("");
  if (args.has("--extract") && extract.empty()) return usage("--extract needs a folder");
  TrustOptions trust;
  if (const std::string error = readTrustOptions(args, trust); !error.empty()) return usage(error);

  bool allOk = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i > 0) std::printf("\n");
    // Several files extract into a folder each, named after the file.
    std::string folder = extract;
    if (!extract.empty() && files.size() > 1) {
      folder += "/" + inspect::plainFileTitle(files[i], "file" + std::to_string(i));
    }
    allOk = inspectOne(files[i], table, folder, trust) && allOk;
  }
  return allOk ? kExitOk : kExitFailed;
}

}  // namespace vantor::cli
