/*
 * Signs an existing bundle, gives a bundle being created its signer, and judges a bundle's
 * signature for check. A secret key is read with readSigningKey, and the trusted comment comes
 * from --trusted-comment or a default made for "manifest.json". readCreateSigner only captures the
 * key and comment in request.sign, so the signing happens later, when the writer calls it with the
 * manifest JSON. showSignature reads the trust options, judges the signature, shows its line and
 * returns any refusal. Failures go through a local failed() that writes to standard error or sends
 * a JSON message.
 */
#include <cstdio>
#include <memory>

#include "bundle/bundle_signing.h"
#include "bundle/signature.h"
#include "cli/bundle_signing_command.h"
#include "release/bundle_trust.h"
#include "cli/command.h"
#include "cli/signing_key.h"

namespace vantor::cli {
namespace {

using release::judgeBundleSignature;
using release::readTrustOptions;
using release::TrustOptions;

int failed(const std::string& text, JsonProgress* json) {
  const std::string line = "vantor bundle: " + text;
  if (json != nullptr) json->message(line, true);
  else std::fprintf(stderr, "%s\n", line.c_str());
  return kExitFailed;
}

// The trusted comment of --trusted-comment, or minisign's own; the usage error, or "".
std::string trustedComment(const Args& args, std::string& comment) {
  if (const auto given = args.value("--trusted-comment")) {
    // A CR or LF anywhere in the given text is refused.
    if (given->find_first_of("\r\n") != std::string::npos) return "--trusted-comment must be one line";
    comment = *given;
  } else {
    comment = bundle::defaultTrustedComment("manifest.json");
  }
  return {};
}

}  // namespace

// The positional count, --key and the comment are all checked before the key is read, so a refused
// command line asks for nothing. The key ID shown is that of the key actually read.
int signBundleCommand(const Args& args, JsonProgress* json, BundleProgress& progress) {
  if (args.positional().size() != 1) {
    return usageError("bundle", args.positional().empty() ? "no bundle given" : "sign takes one bundle", json);
  }
  const std::string keyPath = args.value("--key").value_or("");
  if (keyPath.empty()) return usageError("bundle", "--key SECRET_KEY is needed: the minisign secret key to sign with", json);
  std::string comment;
  if (const std::string problem = trustedComment(args, comment); !problem.empty()) return usageError("bundle", problem, json);
  std::string problem;
  const auto key = readSigningKey(keyPath, problem);
  if (!key) return failed(problem, json);
  const std::string& path = args.positional().front();
  const common::FileError error = bundle::signBundle(path, *key, comment, progress.callback());
  progress.end();
  if (error.failed()) return failed(error.message(), json);
  const std::string line = "signed by key ID " + bundle::minisign::keyIdText(key->id());
  if (json != nullptr) {
    common::JsonObject fields = common::JsonObject::object();
    fields["file"] = path;
    fields["keyId"] = bundle::minisign::keyIdText(key->id());
    fields["trustedComment"] = comment;
    json->event("signature", fields);
  } else {
    std::printf("%s\n   %s\n", path.c_str(), line.c_str());
  }
  return kExitOk;
}

int readCreateSigner(const Args& args, JsonProgress* json, bundle::BundleRequest& request) {
  // Without --sign, a lone --trusted-comment is a usage error; otherwise -1 is returned, meaning
  // nothing to refuse and no signer set.
  if (!args.has("--sign")) {
    if (args.has("--trusted-comment")) return usageError("bundle", "--trusted-comment goes with --sign", json);
    return -1;
  }
  // has("--sign") held, so value() is present; only an empty value like "--sign=" can be refused
  // here.
  const std::string keyPath = *args.value("--sign");
  if (keyPath.empty()) return usageError("bundle", "--sign needs a secret key file", json);
  std::string comment;
  if (const std::string problem = trustedComment(args, comment); !problem.empty()) return usageError("bundle", problem, json);
  std::string problem;
  std::shared_ptr<const bundle::minisign::SecretKey> key = readSigningKey(keyPath, problem);
  if (!key) return failed(problem, json);
  // The lambda holds a shared_ptr to the key and its own copy of the comment, so both outlive this
  // function for as long as request.sign is kept.
  request.sign = [key, comment](const std::string& manifestJson) { return key->sign(manifestJson, comment); };
  return -1;
}

std::string showSignature(const bundle::Bundle& bundle, const Args& args, JsonProgress* json) {
  TrustOptions trust;
  bundle::SignatureVerdict verdict;
  bool required = false;
  std::string problem;
  if (const std::string error = readTrustOptions(args, trust); !error.empty()) return error;
  // A failed judgement returns its problem as is, with no line shown; otherwise the verdict is
  // shown, and its refusal depends on whether a signature is required.
  if (!judgeBundleSignature(bundle.manifestJson(), bundle.signature(), trust, verdict, required, problem)) return problem;
  if (json != nullptr) {
    common::JsonObject fields = common::JsonObject::object();
    fields["state"] = verdict.stateName();
    fields["keyId"] = verdict.keyId;
    fields["trustedComment"] = verdict.trustedComment;
    json->event("signature", fields);
  } else {
    std::printf("   %s\n", verdict.line().c_str());
  }
  const std::string refusal = verdict.refusal(required);
  // A refusal is prefixed with the bundle's path, for example "b.zip: ...". An empty refusal stays
  // empty, which tells the caller the bundle can be used.
  return refusal.empty() ? refusal : bundle.path() + ": " + refusal;
}

}  // namespace vantor::cli
