// vantor bundle create|sign|check|extract: a release as one file, a zip archive with the
// download files of its slots and their manifest, signed or not (cli/bundle_signing_command.h).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bundle/bundle_extract.h"
#include "bundle/bundle_reader.h"
#include "bundle/bundle_report.h"
#include "bundle/bundle_writer.h"
#include "cli/args.h"
#include "cli/bundle_progress.h"
#include "cli/bundle_signing_command.h"
#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/json_output.h"
#include "common/stop_signals.h"
#include "download/slot_table.h"

namespace vantor::cli {
namespace {

// The command's failure: on standard error, or as a message event.
int failed(const std::string& text, JsonProgress* json) {
  // The "vantor bundle: " prefix is added in both forms, so a JSON reader gets the same text a
  // terminal user would see; the failure status is returned for the caller to pass straight back.
  const std::string line = "vantor bundle: " + text;
  if (json != nullptr) {
    json->message(line, true);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  return kExitFailed;
}

// Sent only for a manifest that was written or read, ahead of the result events, with the label,
// creation time and format version.
void manifestEvent(const bundle::Manifest& manifest, JsonProgress& json) {
  json.event("manifest", common::JsonObject{{"label", manifest.label},
                                            {"created", manifest.created},
                                            {"formatVersion", manifest.formatVersion}});
}

// Size and digest are filled in only when ok, so a failed archive's result keeps JsonResult's
// defaults for them; the reason is set either way, and callers pass an empty one on success.
JsonResult archiveResult(const std::string& path, bool ok, std::uint64_t size, const std::string& sha256,
                         const std::string& reason) {
  JsonResult r;
  r.file = path;
  r.ok = ok;
  if (ok) {
    r.bytes = static_cast<long long>(size);
    r.sha256 = sha256;
  }
  r.reason = reason;
  return r;
}

// Every usage check runs before readCreateSigner, so no key password is asked for on a command
// line that would be refused anyway.
int create(const Args& args, JsonProgress* json, BundleProgress& progress) {
  auto usage = [&](const std::string& problem) { return usageError("bundle", problem, json); };
  if (!args.positional().empty()) return usage("unexpected argument " + args.positional().front());
  bundle::BundleRequest request;
  bool any = false;
  // Each slot's option fills the request's file at the same index. An option given with an empty
  // value is a usage error, while an absent option leaves that slot "". For example, one slot
  // option alone makes any true and leaves every other slot empty.
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    const char* option = download::kSlots[static_cast<std::size_t>(slot)].option;
    std::string& file = request.files.at(static_cast<std::size_t>(slot));
    file = args.value(option).value_or("");
    if (args.has(option) && file.empty()) return usage(std::string(option) + " needs a file");
    any = any || !file.empty();
  }
  if (!any) return usage("no slot given: at least one of " + download::slotList(&download::SlotIdentity::option));
  if (!args.has("--label")) return usage("--label is needed: the release's name");
  request.label = *args.value("--label");
  // The label is held to the bundle library's own rule before any file is read.
  if (const std::string problem = bundle::labelProblem(request.label); !problem.empty()) return usage(problem);
  // -o wins over --output when both are given; with neither, the value is "" and the next line
  // refuses it.
  request.output = args.value("-o").value_or(args.value("--output").value_or(""));
  if (request.output.empty()) return usage("-o OUT is needed: the bundle's file");
  // -1 means there is nothing to refuse: either no --sign was given, or a signer is now set on the
  // request. A status of 0 or above has already been reported and ends the command.
  if (const int status = readCreateSigner(args, json, request); status >= 0) return status;

  bundle::WrittenBundle written;
  const common::FileError error = bundle::createBundle(request, progress.callback(), &written);
  // The bar is closed before any output, so the path and manifest lines do not land on the bar's
  // line.
  progress.end();
  if (json != nullptr) {
    // In JSON mode the manifest event is sent only on success, but the archive result is always
    // sent: with ok false and the error's reason on failure, followed by failed()'s message event.
    if (!error.failed()) manifestEvent(written.manifest, *json);
    json->result(archiveResult(request.output, !error.failed(), written.size, written.sha256, error.reason()));
  }
  if (error.failed()) return failed(error.message(), json);
  if (json == nullptr) {
    std::printf("%s\n", request.output.c_str());
    // Text mode reuses the check's manifest lines by filling a BundleCheck with what createBundle
    // reported.
    bundle::BundleCheck shown;  // what was written, as a check shows it
    shown.manifest = written.manifest;
    shown.size = written.size;
    shown.sha256 = written.sha256;
    for (const std::string& line : bundle::manifestLines(shown)) std::printf("%s\n", line.c_str());
  }
  return kExitOk;
}

int check(const Args& args, JsonProgress* json, BundleProgress& progress) {
  if (args.positional().size() != 1) {
    return usageError("bundle", args.positional().empty() ? "no bundle given" : "check takes one bundle", json);
  }
  const std::string& path = args.positional().front();
  bundle::BundleCheck result;
  // openBundle fills result (manifest, per-member verdicts, size, digest) even when it fails, so
  // both forms report what was checked before the status is chosen; a null handle means the bundle
  // did not check out.
  const auto opened = bundle::openBundle(path, &result, progress.callback());
  progress.end();
  std::string refusal;  // of the signature, once the bundle checked out
  if (json != nullptr) {
    if (result.manifest) manifestEvent(*result.manifest, *json);
    for (const bundle::MemberCheck& m : result.members) {
      JsonResult r;
      r.slot = download::slotLabel(m.slot);
      r.file = m.file;
      r.ok = m.sound();
      r.bytes = static_cast<long long>(m.size);
      r.sha256 = m.sha256;
      // The first of the member's problems becomes its reason.
      if (!r.ok) r.reason = m.problems().front();
      json->result(r);
    }
    if (opened) refusal = showSignature(*opened, args, json);
    // The archive is ok only when the bundle opened and its signature was not refused; the reason
    // is the refusal if there is one, else the check's failure reason.
    json->result(archiveResult(path, opened != nullptr && refusal.empty(), result.size, result.sha256,
                               refusal.empty() ? result.failure().reason() : refusal));
  } else {
    std::printf("%s\n", path.c_str());
    for (const std::string& line : bundle::manifestLines(result)) std::printf("%s\n", line.c_str());
    for (const bundle::MemberCheck& m : result.members) {
      for (const std::string& line : bundle::verdictLines(m)) std::printf("%s\n", line.c_str());
    }
    // The signature is judged only for an opened bundle, after its member lines; "sound" is
    // printed only when it is also not refused.
    if (opened) refusal = showSignature(*opened, args, json);
    if (opened && refusal.empty()) std::printf("   the bundle is sound\n");
  }
  // An unopened bundle fails with the check's message; a refused signature fails with the refusal,
  // which already names the bundle's path.
  if (!opened) return failed(result.failure().message(), json);
  if (!refusal.empty()) return failed(refusal, json);
  return kExitOk;
}

int extract(const Args& args, JsonProgress* json, BundleProgress& progress) {
  if (args.positional().size() != 1) {
    return usageError("bundle", args.positional().empty() ? "no bundle given" : "extract takes one bundle", json);
  }
  const std::string folder = args.value("-C").value_or("");
  if (folder.empty()) return usageError("bundle", "-C DIR is needed: the folder to extract into", json);
  const std::string& path = args.positional().front();
  bundle::BundleCheck result;
  // The bundle is opened and checked first, so nothing is extracted from one that fails the check.
  const auto opened = bundle::openBundle(path, &result, progress.callback());
  if (!opened) {
    progress.end();
    return failed(result.failure().message(), json);
  }
  std::vector<std::string> written;
  const common::FileError error = bundle::extractBundle(*opened, folder, progress.callback(), &written);
  progress.end();
  // Files written before a failure are still reported, one result each (the path given as both
  // arguments), before the failure itself.
  for (const std::string& file : written) {
    if (json != nullptr) {
      json->result(writtenFileResult(file, file));
    } else {
      std::printf("wrote %s\n", file.c_str());
    }
  }
  if (error.failed()) return failed(error.message(), json);
  return kExitOk;
}

}  // namespace

int runBundle(int argc, char** argv) {
  common::StopSignals stopSignals;  // made before any thread
  std::unique_ptr<JsonOutput> jsonOutput;
  if (wantsJsonProgress(argc, argv)) jsonOutput = std::make_unique<JsonOutput>("bundle");
  JsonProgress* json = jsonOutput ? &jsonOutput->json() : nullptr;
  // The action comes first; options every command takes may come before it.
  std::string action;
  // rest keeps argv[0] so that Args reads from index 1 as it would for a normal argv. The first
  // word other than --quiet, --verbose or --progress=... becomes the action; for example, "--quiet
  // check b.zip" gives action "check" and rest {argv[0], --quiet, b.zip}. Every later word stays
  // in rest.
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool common = arg == "--quiet" || arg == "--verbose" || arg.rfind("--progress=", 0) == 0;
    if (action.empty() && !common) {
      action = arg;
    } else {
      rest.push_back(argv[i]);
    }
  }
  // Each action takes the options of its own (the table lists them all for the help).
  std::vector<OptionRule> rules = commonOptionRules();
  rules.push_back({"--progress", true});
  // Only the chosen action's options are added, so an option that belongs to another action is
  // unknown to Args and becomes a usage error.
  if (action == "create") {
    for (const download::SlotIdentity& slot : download::kSlots) rules.push_back({slot.option, true});
    rules.insert(rules.end(),
                 {{"--label", true}, {"-o", true}, {"--output", true}, {"--sign", true}, {"--trusted-comment", true}});
  } else if (action == "sign") {
    rules.insert(rules.end(), {{"--key", true}, {"--trusted-comment", true}});
  } else if (action == "check") {
    rules.insert(rules.end(), {{"--trusted-key", true}, {"--require-signature", false}});
  } else if (action == "extract") {
    rules.push_back({"-C", true});
  } else {
    // A missing or unknown action is refused before any parsing.
    return usageError("bundle", action.empty() ? "create, sign, check or extract?" : "unknown action " + action, json);
  }
  const Args args(static_cast<int>(rest.size()), rest.data(), rules);
  if (!args.ok()) return usageError("bundle", args.error(), json);
  if (const std::string error = progressOptionError(args); !error.empty()) return usageError("bundle", error, json);

  // With the stop signals passed in, a Ctrl-C makes the progress callback return false, which
  // stops the running bundle job.
  BundleProgress progress(json, stopSignals);
  if (args.has("--quiet")) progress.hide();
  const int status = action == "create" ? create(args, json, progress)
                     : action == "sign"  ? signBundleCommand(args, json, progress)
                     : action == "check" ? check(args, json, progress)
                                         : extract(args, json, progress);
  // The JSON output is closed first, so its final report is written before a caught signal ends
  // the process.
  jsonOutput.reset();
  stopSignals.exitIfStopped();  // a job cut short by a signal ends by it, after its report
  return status;
}

}  // namespace vantor::cli
