// The signing side of vantor bundle: `bundle sign`, `bundle create --sign`, and what `bundle
// check` and `inspect` say of a bundle's signature.
#pragma once

#include <string>

#include "bundle/bundle_reader.h"
#include "bundle/bundle_writer.h"
#include "cli/args.h"
#include "cli/bundle_progress.h"
#include "cli/progress_json.h"

namespace vantor::cli {

// vantor bundle sign BUNDLE --key SECRET_KEY [--trusted-comment TEXT]: its exit status.
int signBundleCommand(const Args& args, JsonProgress* json, BundleProgress& progress);

// For create --sign SECRET_KEY [--trusted-comment TEXT]: reads the key (asking for its password
// before the job starts) into the request's signer. The exit status of a failure, or -1.
int readCreateSigner(const Args& args, JsonProgress* json, bundle::BundleRequest& request);

// The bundle's signature judged with the command's trusted keys and setting: its line shown
// (text: "   signed by key ID ...", JSON: a "signature" event). "" when the bundle can be used,
// else the refusal naming the bundle.
std::string showSignature(const bundle::Bundle& bundle, const Args& args, JsonProgress* json);

}  // namespace vantor::cli
