// Signed release bundles against the minisign program as the independent peer: bundles signed
// by minisign (with an unencrypted key and a password-protected one) are trusted, bundles
// signed by vantor verify with minisign -V, and a bundle whose members, manifest or signature
// changed after signing, one signed by a key not trusted, and an unsigned one where a signature
// is required are each refused by name before anything reaches the simulated device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "tests/bundle/bundle_fixture.h"
#include "tests/download/production_bench.h"
#include "tests/install/run_program.h"
#include "tests/support/temp_dir.h"

namespace vantor::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using bundle::testing::DownloadFileRecipe;

// `command -v` exits with status 0 only when the shell can find the named program, and all of its
// output is discarded, so only the exit status matters.
bool haveMinisign() { return std::system("command -v minisign >/dev/null 2>&1") == 0; }

// This expands to a bare if statement, so GTEST_SKIP returns from the enclosing function. Used in
// SetUp, it marks every test of the fixture skipped before the body runs.
#define REQUIRE_MINISIGN()                                                                        \
  if (!haveMinisign()) GTEST_SKIP() << "the minisign program is not installed (scripts/setup.sh " \
                                       "installs it); the signature tests need it as their peer"

// A password made for the test run, so that no password is written in the tests.
std::string freshPassword() {
  std::random_device random;
  std::string text;
  // Each of the 16 characters is drawn from the 32-character alphabet by `random() % 32`. The
  // alphabet has no spaces or quote marks, so the password can be placed unquoted in the shell
  // commands below.
  for (int i = 0; i < 16; ++i) text += "abcdefghijkmnpqrstuvwxyz23456789"[random() % 32];
  return text;
}

// Single quotes make the shell pass a text with spaces, such as a trusted comment, as one word.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

// A key pair made by minisign -G: unencrypted (-W) when `password` is empty.
struct KeyPair {
  std::string pub;
  std::string key;
  std::string password;
  std::string id;  // as minisign's public key file names it
};

class SignedRelease : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_MINISIGN();
    bundle::testing::writeDownloadFile(dir.file("fw.hdr"), DownloadFileRecipe{});
    ASSERT_EQ(vantor("bundle create --fw fw.hdr --label 'Q8-NV 4.2' -o " + release).status, 0);
  }

  ProgramRun shell(const std::string& command) { return runProgram("cd " + quoted(dir.path().string()) + " && " + command, scratch.path().string()); }
  ProgramRun vantor(const std::string& arguments) { return shell(kVantor + " " + arguments); }

  KeyPair keyPair(const std::string& name, bool protectedByPassword) {
    // The fields are filled in declaration order: the public key file, the secret key file, the
    // password (empty when unprotected), and an id that starts empty and is read back from the
    // public key file below.
    KeyPair pair{dir.file(name + ".pub"), dir.file(name + ".key"), protectedByPassword ? freshPassword() : "", ""};
    const std::string generate = "minisign -G -p " + pair.pub + " -s " + pair.key;
    // `minisign -G` asks for a new password twice, so printf feeds the same password on two lines.
    // With `-W` no password is asked for.
    const ProgramRun made = protectedByPassword
                                ? shell("printf '%s\\n%s\\n' " + pair.password + " " + pair.password + " | " + generate)
                                : shell(generate + " -W");
    EXPECT_EQ(made.status, 0) << made.err;
    const std::string text = readText(pair.pub);
    const std::string head = "minisign public key ";
    const auto at = text.find(head);
    EXPECT_NE(at, std::string::npos) << text;
    // The id is the rest of the header line: it runs from just after "minisign public key " up to
    // the newline, so its length is the newline's position minus `at` minus the header's length.
    if (at != std::string::npos) pair.id = text.substr(at + head.size(), text.find('\n', at) - at - head.size());
    return pair;
  }

  // Signs the bundle's manifest with minisign, as a firmware team does, and adds the signature
  // to the bundle, stored.
  void signWithMinisign(const std::string& bundle, const KeyPair& pair, const std::string& comment) {
    const std::string work = dir.file("minisign-work");
    std::filesystem::create_directories(work);
    // Only manifest.json is extracted. `-o` overwrites the copy left in the shared work folder by
    // an earlier call without prompting.
    ASSERT_EQ(shell("unzip -o -q " + bundle + " manifest.json -d " + work).status, 0);
    // `-t` sets the trusted comment that minisign signs together with the file. The bundle checks
    // later report this comment and refuse the bundle when it is altered.
    const std::string sign = "minisign -S -s " + pair.key + " -m " + work + "/manifest.json -t " + quoted(comment);
    // Signing asks for the password once, so only one line is piped in.
    const ProgramRun r = pair.password.empty() ? shell(sign) : shell("printf '%s\\n' " + pair.password + " | " + sign);
    ASSERT_EQ(r.status, 0) << r.err;
    // minisign writes the signature next to the signed file as manifest.json.minisig, and that
    // file becomes the bundle member of the same name.
    addMember(bundle, "manifest.json.minisig", work + "/manifest.json.minisig");
  }

  // Adds (or replaces) a stored member, keeping every other.
  void addMember(const std::string& bundle, const std::string& name, const std::string& file) {
    // The Python program copies every member except `name` into a new archive with no compression,
    // appends `name` with the given file's bytes, and then moves the new archive over the old one.
    // A replaced member therefore ends up last.
    const std::string program =
        "import sys, zipfile, shutil\n"
        "src, name, data = sys.argv[1], sys.argv[2], open(sys.argv[3], 'rb').read()\n"
        "tmp = src + '.new'\n"
        "with zipfile.ZipFile(src) as a, zipfile.ZipFile(tmp, 'w', zipfile.ZIP_STORED) as b:\n"
        "    for info in a.infolist():\n"
        "        if info.filename != name: b.writestr(info, a.read(info.filename))\n"
        "    b.writestr(zipfile.ZipInfo(name, (2026, 12, 17, 0, 0, 0)), data)\n"
        "shutil.move(tmp, src)\n";
    writeText(dir.file("add_member.py"), program);
    const ProgramRun r = shell("python3 add_member.py " + bundle + " " + name + " " + file);
    ASSERT_EQ(r.status, 0) << r.err;
  }

  // A member's bytes, as unzip gives them.
  std::string member(const std::string& bundle, const std::string& name) {
    // `unzip -p` writes the member's bytes to standard output, so a failed extraction returns
    // whatever output was produced, after the status check has recorded a failure.
    const ProgramRun r = shell("unzip -p " + bundle + " " + name);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  TempDir dir;
  TempDir scratch;
  // SetUp creates this unsigned bundle before each test, and each test either copies it or signs
  // it in place.
  const std::string release = dir.file("release.zip");
};

TEST_F(SignedRelease, ABundleSignedByMinisignIsTrustedByItsKey) {
  for (const bool password : {false, true}) {
    SCOPED_TRACE(password ? "a password-protected key" : "an unencrypted key (-W)");
    const KeyPair pair = keyPair(password ? "team-pw" : "team", password);
    const std::string bundle = dir.file(password ? "pw.zip" : "plain.zip");
    // The copy is overwritten on each pass, so each key signs its own fresh copy of the unsigned
    // release.
    std::filesystem::copy_file(release, bundle, std::filesystem::copy_options::overwrite_existing);
    signWithMinisign(bundle, pair, "Q8-NV 4.2 release build");
    const std::string signer = "signed by key ID " + pair.id + " (trusted comment Q8-NV 4.2 release build), ";

    ProgramRun r = vantor("bundle check --trusted-key " + pair.pub + " --require-signature " + bundle);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr(signer + "trusted\n"));
    EXPECT_THAT(r.out, HasSubstr("the bundle is sound"));

    // The trusted keys folder, as a station keeps them; inspect says the same.
    const std::string folder = dir.file(password ? "keys-pw" : "keys");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(pair.pub, folder + "/team.pub");
    // One shell line runs inspect twice: first with no trusted keys, its error output folded into
    // standard output, then with VANTOR_TRUSTED_KEYS naming the folder. Both reports land in
    // r.out, and r.status is that of the second run.
    r = vantor("inspect " + bundle + " 2>&1; VANTOR_TRUSTED_KEYS=" + folder + " " + kVantor + " inspect " + bundle);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr(signer + "untrusted key\n"));
    EXPECT_THAT(r.out, HasSubstr(signer + "trusted\n"));
  }
}

TEST_F(SignedRelease, ABundleSignedByVantorVerifiesWithMinisign) {
  const KeyPair plain = keyPair("plain", false);
  const KeyPair locked = keyPair("locked", true);
  struct Case {
    const char* how;
    // This is a reference to `plain` or `locked`, both of which outlive the loop over the
    // temporary cases.
    const KeyPair& pair;
    std::string command;
  };
  const std::string bundle = dir.file("signed.zip");
  for (const Case& c : {
           Case{"bundle sign, unencrypted key", plain,
                "cp release.zip signed.zip && " + kVantor + " bundle sign signed.zip --key " + plain.key +
                    " --trusted-comment 'Q8-NV 4.2'"},
           Case{"bundle create --sign, password from the environment", locked,
                "VANTOR_KEY_PASSWORD=" + locked.password + " " + kVantor +
                    " bundle create --fw fw.hdr --label 'Q8-NV 4.2' -o signed.zip --trusted-comment 'Q8-NV 4.2' --sign " +
                    locked.key},
       }) {
    SCOPED_TRACE(c.how);
    // Removing the bundle first means that the second case, which creates signed.zip rather than
    // copying it, cannot find the first case's file.
    std::filesystem::remove(bundle);
    const ProgramRun made = shell(c.command);
    ASSERT_EQ(made.status, 0) << made.err;
    if (!c.pair.password.empty()) {
      // A password taken from the environment must not be echoed on either output stream.
      EXPECT_THAT(made.out + made.err, Not(HasSubstr(c.pair.password)));
    }

    const std::string out = dir.file("out");
    std::filesystem::remove_all(out);
    ASSERT_EQ(shell("unzip -q signed.zip manifest.json manifest.json.minisig -d " + out).status, 0);
    // With no `-x` option, minisign -V looks for the signature at manifest.json.minisig beside the
    // manifest, which is where both members were extracted.
    const ProgramRun verified = shell("minisign -V -p " + c.pair.pub + " -m " + out + "/manifest.json");
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    EXPECT_THAT(verified.out + verified.err, HasSubstr("Trusted comment: Q8-NV 4.2"));

    // No `--require-signature` is given here: the check passes on the key alone, and its output
    // must still name the signer.
    const ProgramRun checked = vantor("bundle check --trusted-key " + c.pair.pub + " signed.zip");
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_THAT(checked.out, HasSubstr("signed by key ID " + c.pair.id + " (trusted comment Q8-NV 4.2), trusted"));
  }

  // A wrong password signs nothing and leaves the bundle as it was.
  const std::string before = readText(release);
  // The "not-" prefix yields a password that differs from the real one while keeping the same
  // alphabet.
  const ProgramRun wrong = shell("VANTOR_KEY_PASSWORD=not-" + locked.password + " " + kVantor + " bundle sign release.zip --key " + locked.key);
  EXPECT_EQ(wrong.status, 1);
  EXPECT_THAT(wrong.err, HasSubstr(locked.key + ": the password is wrong"));
  // The release's bytes are compared with those read before the failed sign, so a partial write
  // would show up here.
  EXPECT_EQ(readText(release), before);
  EXPECT_THAT(wrong.err, Not(HasSubstr(locked.password)));
}

// Each way a signed release goes bad, refused with the reason before any device is served.
TEST_F(SignedRelease, ABadOrUntrustedSignatureIsRefusedWithNothingSent) {
  const KeyPair team = keyPair("team", false);
  const KeyPair stranger = keyPair("stranger", false);
  // The release itself is signed with the team key, and every tampered bundle below is derived
  // from this signed release or from its signature text.
  signWithMinisign(release, team, "Q8-NV 4.2");
  const std::string signature = member(release, "manifest.json.minisig");
  writeText(dir.file("good.minisig"), signature);

  // The release with another firmware under the same name, its manifest made anew to match,
  // and the team's signature of the old manifest.
  const std::string swapped = dir.file("swapped.zip");
  std::filesystem::create_directories(dir.file("other"));
  // A different seed gives different firmware bytes, so the manifest built for it differs from the
  // one the team signed.
  bundle::testing::writeDownloadFile(dir.file("other/fw.hdr"), DownloadFileRecipe{.seed = 7});
  ASSERT_EQ(vantor("bundle create --fw other/fw.hdr --label 'Q8-NV 4.2' -o " + swapped).status, 0);
  addMember(swapped, "manifest.json.minisig", dir.file("good.minisig"));
  // The firmware alone replaced, the manifest left as signed.
  const std::string patched = dir.file("patched.zip");
  std::filesystem::copy_file(release, patched);
  // Only fw.hdr is replaced. The manifest still matches its signature, so the expected refusal is
  // the firmware's SHA-256 mismatch, not a signature error.
  addMember(patched, "fw.hdr", dir.file("other/fw.hdr"));
  // The manifest's label changed, the signature kept.
  const std::string relabelled = dir.file("relabelled.zip");
  std::filesystem::copy_file(release, relabelled);
  std::string manifest = member(release, "manifest.json");
  // The length 9 is the length of "Q8-NV 4.2", so the replacement swaps exactly the label's
  // version.
  manifest.replace(manifest.find("Q8-NV 4.2"), 9, "Q8-NV 9.9");
  writeText(dir.file("manifest.json"), manifest);
  addMember(relabelled, "manifest.json", dir.file("manifest.json"));
  // The trusted comment changed.
  const std::string recommented = dir.file("recommented.zip");
  std::filesystem::copy_file(release, recommented);
  std::string comment = signature;
  // The length 26 is the 17 characters of "trusted comment: " plus the 9 of the label.
  comment.replace(comment.find("trusted comment: Q8-NV 4.2"), 26, "trusted comment: Q8-NV 9.9");
  writeText(dir.file("comment.minisig"), comment);
  addMember(recommented, "manifest.json.minisig", dir.file("comment.minisig"));
  // The signature cut short.
  const std::string truncated = dir.file("truncated.zip");
  std::filesystem::copy_file(release, truncated);
  // Keeping the first half of the signature text is expected to be refused as cut short.
  writeText(dir.file("cut.minisig"), signature.substr(0, signature.size() / 2));
  addMember(truncated, "manifest.json.minisig", dir.file("cut.minisig"));
  // Signed by someone else.
  const std::string foreign = dir.file("foreign.zip");
  {
    // The copy carries the team's signature, and signing it with the stranger's key replaces that
    // member, because addMember drops the old one.
    std::filesystem::copy_file(dir.file("release.zip"), foreign);
    // This deletes the team's signature left in the shared work folder, so the member added next
    // can only be the one minisign writes for the stranger.
    std::filesystem::remove(dir.file("minisign-work/manifest.json.minisig"));
    signWithMinisign(foreign, stranger, "Q8-NV 4.2");
  }
  // Unsigned.
  const std::string unsignedBundle = dir.file("unsigned.zip");
  // This bundle is built like the release but never signed.
  ASSERT_EQ(vantor("bundle create --fw fw.hdr --label 'Q8-NV 4.2' -o " + unsignedBundle).status, 0);

  const std::string trust = " --trusted-key " + team.pub;
  // Every signature mismatch is expected to be reported under this prefix, which names the
  // signature member and the team key's id.
  const std::string changed = "manifest.json.minisig: by key ID " + team.id + ": ";
  struct Case {
    const char* what;
    std::string bundle;
    std::string options;  // beside --bundle and the team's key
    std::string reason;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"a member and its manifest changed after signing", swapped, "",
            changed + "the signature does not match the signed file: it was changed after signing"},
           {"a member changed after signing", patched, "", "F/W fw.hdr: its SHA-256 is "},
           {"the manifest changed after signing", relabelled, "",
            changed + "the signature does not match the signed file: it was changed after signing"},
           {"the trusted comment changed after signing", recommented, "",
            changed + "the trusted comment does not match its signature: it was changed after signing"},
           {"a truncated signature", truncated, "", "manifest.json.minisig: it cannot be read: it is cut short"},
           {"a key not trusted, --require-signature", foreign, " --require-signature",
            "it is signed by key ID " + stranger.id + ", which is not trusted here"},
           {"unsigned, --require-signature", unsignedBundle, " --require-signature",
            "it is unsigned, and a signature by a trusted key is required"},
           {"unsigned, the environment's setting", unsignedBundle, " --env VANTOR_REQUIRE_SIGNATURE=yes",
            "it is unsigned, and a signature by a trusted key is required"},
           {"unsigned, the settings file", unsignedBundle, " --env VANTOR_SIGNING_CONFIG=signing.conf",
            "it is unsigned, and a signature by a trusted key is required"},
           {"unsigned, a station", unsignedBundle, " --station --require-signature",
            "it is unsigned, and a signature by a trusted key is required"},
       }) {
    SCOPED_TRACE(c.what);
    // The settings file is rewritten on each pass. The "settings file" case names it by a relative
    // path, which resolves because shell runs every command inside dir.
    writeText(dir.file("signing.conf"), "# this station's releases\nrequire-signature = yes\n");
    Bench bench(Bench::Road::Sim, 1);
    std::string options = c.options;
    std::string env;
    // Here " --env " is 7 characters. For " --env VANTOR_REQUIRE_SIGNATURE=yes", env becomes
    // "VANTOR_REQUIRE_SIGNATURE=yes " and options becomes empty, so the setting is prefixed to the
    // command as an environment assignment instead of being passed as an option.
    if (const auto at = options.find(" --env "); at != std::string::npos) {
      env = options.substr(at + 7) + " ";
      options.erase(at);
    }
    const std::string log = dir.file("log.jsonl");
    const ProgramRun r = shell(env + bench.vantor("download --bundle " + c.bundle + trust + options + " --log " + log));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_THAT(r.err, HasSubstr("vantor download: the bundle is refused: " + c.bundle + ": " + c.reason));
    // An empty result from settled means the simulated device received no transfer.
    EXPECT_TRUE(settled(*bench.sims[0]).empty()) << "nothing may be sent";
    // The log file must not even be created, so the refusal happens before logging starts.
    EXPECT_FALSE(std::filesystem::exists(log));
  }
  // Without a requirement, a key not trusted and no signature are said, and sent.
  for (const auto& [bundle, says] : {std::pair{foreign, "Release signed by key ID " + stranger.id + " (trusted comment Q8-NV 4.2), untrusted key\n"},
                                     std::pair{unsignedBundle, std::string("Release unsigned\n")}}) {
    // Each bundle gets a fresh bench, so the single settled transfer counted below belongs to that
    // bundle alone.
    Bench bench(Bench::Road::Sim, 1);
    const ProgramRun r = shell(bench.vantor("download --bundle " + bundle + trust));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr(says));
    EXPECT_EQ(settled(*bench.sims[0]).size(), 1u);
  }
}

// A trusted release: its signer said before the first device is served, and each device's record
// names the key.
TEST_F(SignedRelease, AStationNamesTheSignerBeforeServingAndInEachRecord) {
  const KeyPair team = keyPair("team", false);
  // Signing here uses vantor's own `bundle sign`, in place, so the station serves the release
  // exactly as signed.
  ASSERT_EQ(vantor("bundle sign release.zip --key " + team.key + " --trusted-comment 'Q8-NV 4.2'").status, 0);
  Bench bench(Bench::Road::Sim, 1, false);
  const std::string log = dir.file("station.jsonl");
  BackgroundRun station(bench, dir,
                        "download --station --require-signature --trusted-key " + team.pub + " --bundle " + release + " --log " + log);
  // The station prints its readiness line while no device is present, so the signer line checked
  // next must come before any device is served.
  ASSERT_TRUE(station.waitFor("Waiting for a device")) << station.err();
  EXPECT_THAT(station.out(), HasSubstr("Release signed by key ID " + team.id + " (trusted comment Q8-NV 4.2), trusted\n"));
  // The device appears only now, after the station has already named the signer.
  bench.sims[0]->present();
  ASSERT_TRUE(station.waitFor("[" + bench.paths[0] + "] done")) << station.out() << station.err();
  // An interrupted station is expected to exit with status 0.
  EXPECT_EQ(station.interrupt(), 0) << station.err();
  EXPECT_EQ(settled(*bench.sims[0]).size(), 1u);
  EXPECT_THAT(readText(log), HasSubstr("\"bundleSha256\":\"" ));
  // The record must place the signing key's id just before the slots array.
  EXPECT_THAT(readText(log), HasSubstr(",\"signingKey\":\"" + team.id + "\",\"slots\":["));
}

// The one member a bundle may hold beside its slots' files and manifest is the signature.
TEST_F(SignedRelease, AnyOtherExtraMemberIsStillRefused) {
  // The note's text begins like a minisign signature file, so the refusals below come from the
  // member's name rather than its content.
  writeText(dir.file("note"), "untrusted comment: x\n");
  // These names differ from the accepted signature name by extension, by letter case and by an
  // added suffix, and each one is expected to be refused as an unknown member.
  for (const char* name : {"manifest.json.sig", "MANIFEST.JSON.MINISIG", "manifest.json.minisig.bak"}) {
    SCOPED_TRACE(name);
    const std::string bundle = dir.file("extra.zip");
    std::filesystem::copy_file(release, bundle, std::filesystem::copy_options::overwrite_existing);
    addMember(bundle, name, dir.file("note"));
    const ProgramRun r = vantor("bundle check extra.zip");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr(std::string("the archive holds \"") + name + "\", which no slot of the manifest names"));
  }
}

}  // namespace
}  // namespace vantor::test
