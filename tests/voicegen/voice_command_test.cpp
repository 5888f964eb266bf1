// vantor voice over real WAV files made by sox and espeak-ng, with the real codec library and
// with stand-ins put first on LD_LIBRARY_PATH.
#include <gtest/gtest.h>

#include <filesystem>

#include "codec/codec_library.h"
#include "format/download_header.h"
#include "voice_test_support.h"

namespace vantor::voicegen {
namespace {

using namespace test;
namespace fs = std::filesystem;

// The program under test, run by path from the build directory.
const std::string kVantor = std::string(VANTOR_BIN_DIR) + "/vantor";

// dir_ is every command's working folder and holds the inputs and outputs. work_ holds what the
// test makes for itself: reference encodings, the compiled table program and a copied binary.
class VoiceCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(work_.path()); }

  // Runs a shell line that makes a sound file; fails the test when it cannot.
  void make(const std::string& line) {
    // sh -c runs the line inside dir_, so relative names in it land there. An ASSERT in a helper
    // returns only from make, so the test goes on and fails at its later checks.
    const CommandResult r = runCommand(dir_.path().string(), {}, {"sh", "-c", line});
    ASSERT_EQ(r.status, 0) << line << "\n" << r.err;
  }
  // env entries are NAME=value strings for the child; relative WAV paths in args resolve against
  // dir_.
  CommandResult voice(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
    std::vector<std::string> all = {kVantor, "voice"};
    all.insert(all.end(), args.begin(), args.end());
    return runCommand(dir_.path().string(), env, all);
  }
  // Four inputs over two folders that differ in rate and sample width: a 16-bit 8000 Hz tone,
  // 8-bit 11025 Hz noise, speech as espeak-ng writes it, and speech resampled to 16000 Hz.
  void makeSpeechFiles() {
    fs::create_directories(dir_.path() / "first");
    fs::create_directories(dir_.path() / "second");
    make("sox -n -r 8000 -b 16 -c 1 first/tone.wav synth 1.3 sine 300:3000 vol 0.7");
    make("sox -n -r 11025 -b 8 -c 1 first/noise8.wav synth 0.7 pinknoise vol 0.5");
    make("espeak-ng -w second/hello.wav 'Turn left in two hundred metres'");
    // The raw file is removed so second holds just the two inputs.
    make("espeak-ng -w second/count_raw.wav 'one two three' && "
         "sox second/count_raw.wav -r 16000 second/count.wav && rm second/count_raw.wav");
  }

  TempDir dir_;
  TempDir work_;
};

// Most significant byte first: 01 02 03 reads as 0x010203.
std::uint32_t be24(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 16 | static_cast<std::uint32_t>(b[at + 1]) << 8 | b[at + 2];
}

TEST_F(VoiceCommandTest, RealFilesInTwoFoldersMatchOneLoadOfTheCodec) {
  makeSpeechFiles();
  const std::vector<std::string> wavs = {"first/tone.wav", "first/noise8.wav", "second/hello.wav",
                                         "second/count.wav"};
  // Bits per sample for each input: 3 where the argument ends in ":3", 4 otherwise.
  const std::vector<std::string> nbits = {"4", "3", "4", "3"};
  // --keep-temp leaves each .enc beside its input so it can be compared with a reference.
  const CommandResult r = voice({"--keep-temp", "--save-freq-nbit", "--address", "0x2000",
                                 wavs[0], wavs[1] + ":3", wavs[2], wavs[3] + ":3"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string package = dir_ / "second/TAVO_DATA.HDR";
  const std::string table = dir_ / "second/TAVO_DATA.h";
  EXPECT_NE(r.out.find("package: " + package), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("table: " + table), std::string::npos) << r.out;
  // The package goes beside the second folder's inputs, not the first's.
  EXPECT_FALSE(fs::exists(dir_ / "first/TAVO_DATA.HDR"));

  // One load of the codec, the same files in the same order.
  std::string error;
  {
    auto codec = codec::CodecLibrary::load(error);
    ASSERT_TRUE(codec) << error;
    for (std::size_t i = 0; i < wavs.size(); ++i) {
      const std::string ref = work_ / ("ref" + std::to_string(i) + ".enc");
      // A zero status is the encoder's success; ref0.enc to ref3.enc follow the inputs' order.
      ASSERT_EQ(codec->encode("-" + nbits[i], dir_ / wavs[i], ref), 0);
      // first/tone.wav becomes first/tone.enc.
      const std::string enc = fs::path(dir_ / wavs[i]).replace_extension("enc").string();
      EXPECT_EQ(readBytes(enc), readBytes(ref)) << enc;
      // Keeps two empty files from passing as equal.
      ASSERT_FALSE(readBytes(ref).empty());
    }
  }

  // The package: header, a table of 9-byte entries, the streams in order.
  const Bytes p = readBytes(package);
  const auto header = format::parseHeader(p.data(), p.size());
  ASSERT_EQ(header.status, format::ParseStatus::Ok);
  EXPECT_EQ(header.header.startAddress, 0x2000u);
  EXPECT_EQ(header.header.flashKind, 2);
  // The size field counts everything after the 1024-byte header.
  EXPECT_EQ(static_cast<std::size_t>(header.header.size), p.size() - 1024);
  // Four 9-byte entries plus two bytes make 38, so the first stream starts at 1062; entries run
  // from 1025 to 1060, leaving one byte before them and one after.
  const std::size_t tableLength = 9 * 4 + 2;
  std::size_t at = 1024 + tableLength;
  Bytes tableEntries;
  // hello.wav is expected at 22050 Hz, the rate espeak-ng wrote it at.
  const std::uint16_t rates[] = {8000, 11025, 22050, 16000};
  for (std::size_t i = 0; i < wavs.size(); ++i) {
    const Bytes stream = readBytes(work_ / ("ref" + std::to_string(i) + ".enc"));
    const std::size_t entry = 1024 + 1 + 9 * i;
    // Addresses count from 0x2000 past the header: the first stream is at 0x2000 + 38 = 0x2026.
    EXPECT_EQ(be24(p, entry), 0x2000 + at - 1024);
    // The stored length is one less than the stream's size.
    EXPECT_EQ(be24(p, entry + 3), stream.size() - 1);
    // The rate is stored low byte first, unlike the address and length.
    EXPECT_EQ(p[entry + 6] | p[entry + 7] << 8, rates[i]);
    EXPECT_EQ(p[entry + 8], std::stoi(nbits[i]));
    EXPECT_EQ(Bytes(p.begin() + static_cast<long>(at), p.begin() + static_cast<long>(at + stream.size())),
              stream);
    // The first six bytes of each entry, address and length, are what FilePos must hold.
    tableEntries.insert(tableEntries.end(), p.begin() + static_cast<long>(entry),
                        p.begin() + static_cast<long>(entry + 6));
    at += stream.size();
  }

  // The table source, compiled: FilePos holds the table's entries, FileInfo the files.
  const std::string main = "#include <stdio.h>\n#include \"" + table + "\"\n"
                           "int main(void) {\n"
                           "  for (unsigned i = 0; i < sizeof FilePos; ++i) putchar(FilePos[i]);\n"
                           "  for (unsigned i = 0; i < sizeof FileInfo / sizeof *FileInfo; ++i)\n"
                           "    printf(\"%s %u %u\\n\", FileInfo[i].FileName, FileInfo[i].Fs, FileInfo[i].Nbit);\n"
                           "  printf(\"%d %d %d %d\\n\", TONE, NOISE8, HELLO, COUNT);\n"
                           "  return 0;\n}\n";
  writeBytes(work_ / "main.c", Bytes(main.begin(), main.end()));
  const CommandResult build =
      runCommand(work_.path().string(), {}, {"gcc", "-Wall", "-Werror", "-o", "table", "main.c"});
  ASSERT_EQ(build.status, 0) << build.err;
  const CommandResult run = runCommand(work_.path().string(), {}, {"./table"});
  ASSERT_EQ(run.status, 0);
  // Guards the slice below from reading past the output.
  ASSERT_GE(run.out.size(), tableEntries.size());
  EXPECT_EQ(Bytes(run.out.begin(), run.out.begin() + static_cast<long>(tableEntries.size())), tableEntries);
  // Names are upper-cased with the .wav kept, and the constants number the inputs 0 to 3 in
  // argument order.
  EXPECT_EQ(run.out.substr(tableEntries.size()),
            "TONE.wav 8000 4\nNOISE8.wav 11025 3\nHELLO.wav 22050 4\nCOUNT.wav 16000 3\n0 1 2 3\n");
}

TEST_F(VoiceCommandTest, TempFilesGoUnlessKeptAndUartFillsToBlocks) {
  makeSpeechFiles();
  // The test reads the relative --output back from second.
  const CommandResult r = voice({"--port", "uart", "--flash", "nand", "--output", "voice.bin",
                                 "first/tone.wav", "second/hello.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Without --keep-temp no .enc remains.
  EXPECT_FALSE(fs::exists(dir_ / "first/tone.enc"));
  EXPECT_FALSE(fs::exists(dir_ / "second/hello.enc"));
  const Bytes p = readBytes(dir_ / "second/voice.bin");
  // With uart, the package is filled to whole 1024-byte blocks.
  EXPECT_EQ(p.size() % 1024, 0u);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 3);
  // The table is named after the output: voice.bin gives voice.h.
  EXPECT_TRUE(fs::exists(dir_ / "second/voice.h"));
}

TEST_F(VoiceCommandTest, FailingCodecFirstOnTheLibraryPath) {
  fs::create_directories(dir_.path() / "snd");
  for (int i = 0; i < 5; ++i) {
    make("sox -n -r 8000 -b 16 -c 1 snd/f" + std::to_string(i) + ".wav synth 0.2 sine 440");
  }
  std::vector<std::string> files;
  for (int i = 0; i < 5; ++i) files.push_back("snd/f" + std::to_string(i) + ".wav");
  // The fake library is found first on the path, and its third Encoder call fails; that is f2.wav,
  // since f0 is the first.
  const CommandResult r = voice(files, {std::string("LD_LIBRARY_PATH=") + FAKE_CODEC_DIR,
                                        "FAKE_TAVO_FAIL_AT=3", "FAKE_TAVO_RESULT=-1"});
  EXPECT_EQ(r.status, 1);
  // The codec's result is reported, then the file whose call failed.
  EXPECT_NE(r.err.find("Internal Error; -1\n" + (dir_ / "snd/f2.wav") + ": "), std::string::npos) << r.err;
  // The job's encoded files went with it; no output was begun.
  EXPECT_EQ(vantor::test::entriesOf(dir_ / "snd"),
            (std::vector<std::string>{"f0.wav", "f1.wav", "f2.wav", "f3.wav", "f4.wav"}));

  // This fake exports Decoder only, so the program finds no Encoder.
  const CommandResult noEncoder =
      voice({files[0]}, {std::string("LD_LIBRARY_PATH=") + FAKE_CODEC_NOENC_DIR});
  EXPECT_EQ(noEncoder.status, 1);
  EXPECT_NE(noEncoder.err.find("TAVO Encoder does not exist!"), std::string::npos) << noEncoder.err;
}

TEST_F(VoiceCommandTest, MissingCodecLibrary) {
  // A copy of the program with no library folder beside it finds no codec.
  fs::create_directories(work_.path() / "bin");
  // The copy in work_/bin has no library folder beside it, and LD_LIBRARY_PATH is emptied below,
  // so no codec can be loaded.
  fs::copy_file(kVantor, work_.path() / "bin/vantor");
  fs::create_directories(dir_.path() / "snd");
  make("sox -n -r 8000 -b 16 -c 1 snd/a.wav synth 0.2 sine 440");
  const CommandResult r = runCommand(dir_.path().string(), {"LD_LIBRARY_PATH="},
                                     {work_ / "bin/vantor", "voice", "snd/a.wav"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("TAVO Encoder does not exist!"), std::string::npos) << r.err;
  // Nothing is encoded or packaged when the codec is absent.
  EXPECT_FALSE(fs::exists(dir_ / "snd/a.enc"));
  EXPECT_FALSE(fs::exists(dir_ / "snd/TAVO_DATA.HDR"));
}

TEST_F(VoiceCommandTest, RefusesWhatThePanelWouldNotList) {
  fs::create_directories(dir_.path() / "snd");
  make("sox -n -r 8000 -b 16 -c 2 snd/stereo.wav synth 0.2 sine 440");
  make("sox -n -r 8000 -b 16 -c 1 snd/mono.wav synth 0.2 sine 440");
  make("sox -n -r 8000 -b 24 -c 1 snd/deep.wav synth 0.2 sine 440");
  // Twelve bytes, under the 24-byte minimum.
  writeBytes(dir_ / "snd/text.wav", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
  Bytes noFormat = {'R', 'I', 'F', 'F', 32, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 16, 0, 0, 0};
  // Padded to 40 bytes so it passes the length check and fails on the missing format chunk
  // instead.
  noFormat.resize(40, 0);
  writeBytes(dir_ / "snd/nofmt.wav", noFormat);  // no sampling rate: refused, as the panel refuses it
  make("mkfifo snd/pipe.wav");  // refused without being opened (runCommand's guard time-out turns a wait into a failure)

  // Each case gives the arguments, the expected exit status and a piece of stderr: 1 for a file
  // the program refuses, 2 for a bad command line.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"snd/stereo.wav"}, 1, "/snd/stereo.wav : Stereo File is not supported.\nUse mono wave file."},
      {{"snd/mono.wav", "snd/deep.wav"}, 1,
       "/snd/deep.wav : 24 bits per sample are not supported.\nUse a mono PCM wave file of 8 or 16 bits per sample."},
      {{"snd/text.wav"}, 1, "/snd/text.wav : File is too short for a wave file (less than 24 bytes).\n"},
      {{"snd/nofmt.wav"}, 1, "/snd/nofmt.wav : The file has no complete \"fmt \" chunk.\nNo sampling rate could be read"},
      {{"snd/missing.wav"}, 1, "/snd/missing.wav : File could not be opened: No such file or directory."},
      {{"snd/pipe.wav"}, 1, "/snd/pipe.wav : File could not be opened: it is a named pipe (FIFO), not a regular file."},
      {{"--address", "zz", "snd/mono.wav"}, 2, "\"zz\" is not a hexadecimal number"},
      {{"--flash", "emmc", "snd/mono.wav"}, 2, "--flash"},
      {{"--bogus", "snd/mono.wav"}, 2, "unknown option"},
      {{}, 2, "no WAV file"},
  };
  for (const auto& c : cases) {
    const CommandResult r = voice(c.args);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // No case may leave a package behind.
  EXPECT_FALSE(fs::exists(dir_ / "snd/TAVO_DATA.HDR"));
  // mono.wav was given beside deep.wav, and the failed run leaves no encoded file for it either.
  EXPECT_FALSE(fs::exists(dir_ / "snd/mono.enc"));
}

}  // namespace
}  // namespace vantor::voicegen

namespace vantor::voicegen {
namespace {

// What a user of `vantor voice` meets: no mono advice for a short file, a warning for a name the table cannot compile with, an input that would be
// overwritten refused, an absolute output name, and every output's path printed.
TEST_F(VoiceCommandTest, MessagesNameTheFileAndTheReasonAndOutputsArePrinted) {
  fs::create_directories(dir_.path() / "snd");
  // A name with non-ASCII letters, a space and a hyphen, which the test expects to leave the table
  // uncompilable.
  make("sox -n -r 8000 -b 16 -c 1 'snd/h\xc3\xa9llo w\xc3\xb6rld-1.wav' synth 0.2 sine 440");
  make("sox -n -r 8000 -b 16 -c 1 snd/good.wav synth 0.2 sine 440");
  // A zero-byte file, to check the short-file message on its own.
  writeBytes(dir_ / "snd/empty.wav", {});

  CommandResult r = voice({"snd/empty.wav"});
  EXPECT_EQ(r.status, 1);
  // The whole stderr is compared: the path, " : ", the reason and nothing more.
  EXPECT_EQ(r.err, dir_ / "snd/empty.wav : File is too short for a wave file (less than 24 bytes).\n");

  r = voice({"snd/h\xc3\xa9llo w\xc3\xb6rld-1.wav"});
  // The warning does not fail the run.
  EXPECT_EQ(r.status, 0) << r.err;
  // Only ASCII letters are upper-cased in the quoted name; é and ö stay as they are.
  EXPECT_NE(r.err.find("Warning: the C source table will not compile as it is:\n\"H\xc3\xa9LLO W\xc3\xb6RLD-1\""),
            std::string::npos) << r.err;

  const Bytes good = readBytes(dir_ / "snd/good.wav");
  // good.wav, taken relative to the input's folder, is the input itself.
  r = voice({"--output", "good.wav", "snd/good.wav"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("would overwrite the WAV file \"" + (dir_ / "snd/good.wav") + "\""), std::string::npos) << r.err;
  // The refused run leaves the input's bytes untouched.
  EXPECT_EQ(readBytes(dir_ / "snd/good.wav"), good);

  fs::create_directories(dir_.path() / "out");
  // An absolute --output is used as given, and the same input given twice gets a second encoded
  // name.
  r = voice({"--keep-temp", "--output", dir_ / "out/V.HDR", "snd/good.wav", "snd/good.wav"});
  EXPECT_EQ(r.status, 0) << r.err;
  // stdout lists the count, the package, the table, then each encoded file; the repeat became
  // good.2.enc.
  EXPECT_EQ(r.out, "2 file(s) converted\npackage: " + (dir_ / "out/V.HDR") + "\ntable: " + (dir_ / "out/V.h") +
                       "\nencoded: " + (dir_ / "snd/good.enc") + "\nencoded: " + (dir_ / "snd/good.2.enc") + "\n");
  EXPECT_TRUE(fs::exists(dir_ / "out/V.HDR"));
  EXPECT_TRUE(fs::exists(dir_ / "snd/good.2.enc"));
}

}  // namespace
}  // namespace vantor::voicegen
