// vantor hdrgen: the conversion from the command line, its output streams and exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "test_files.h"
#include "tests/support/child_process.h"

using vantor::test::Bytes;
using vantor::test::readBytes;
using vantor::test::runProgram;

namespace {

// The program is found through VANTOR_BIN_DIR, set when the tests are built, and every test in
// this file runs it as a separate process.
const std::string kVantor = std::string(VANTOR_BIN_DIR) + "/vantor";

// Puts the program path and the "hdrgen" subcommand in front of the given arguments, so each test
// lists only its options. For example, {"-C", hex} becomes {kVantor, "hdrgen", "-C", hex}, and
// runProgram returns the captured output, error text and exit status.
vantor::test::RunResult hdrgen(std::vector<std::string> args) {
  args.insert(args.begin(), {kVantor, "hdrgen"});
  return runProgram(args);
}

}  // namespace

TEST(HdrgenCommand, PrintsTheReportAndWritesTheDownloadFile) {
  vantor::test::TempDir dir;
  const std::string hex = dir.file("fw.hex");
  // One record of three data bytes at 0x1000 is followed by an end-of-file record, so the last
  // data byte sits at 0x1002 and the image top is 0x1003.
  vantor::test::writeText(hex, vantor::test::hexRecord(0, 0x1000, {1, 2, 3}) + "\n:00000001FF\n");

  // -C with its default offset 0x1000.
  auto r = hdrgen({"-C", hex});
  // Streaming r.err into the failure message shows the program's own error text whenever the
  // status is not zero.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Each report line ends in "\r\n". The download file takes the input's name with .hdr, and the
  // temporary image takes it with .bin. The image length 0x1400 is the top 0x1003 rounded up to a
  // multiple of 1024.
  EXPECT_EQ(r.out, " >> Checking Parameters :\r\n"
                   " >> Convert flag\t\t\t[-C]\r\n"
                   " >> Input Intel Hex/Bin File\t\t[" + hex + "]\r\n"
                   " >> Output Bin File with Header\t[" + dir.file("fw.hdr") + "]\r\n"
                   " >> Target/Offset Address\t\t[0x1000]\r\n"
                   " >> Temp Bin Hex File\t\t[" + dir.file("fw.bin") + "][0x1400]\r\n"
                   " >> All Process is Done !!!!\r\n");
  Bytes file = readBytes(dir.file("fw.hdr"));
  // The download file is a 1024-byte header followed by the image from the target address on. Here
  // that is 0x1400 - 0x1000 = 0x400 bytes, so the first data byte, at 0x1000, lands at offset
  // 1024.
  ASSERT_EQ(file.size(), 1024u + 0x400);
  // Header byte 1 holds the port: 1 for the default USB, and 0 for UART in the next run.
  EXPECT_EQ(file[1], 1);  // USB
  // The 32-bit little-endian field at header offset 3 holds the target address.
  EXPECT_EQ(vantor::test::le32(file, 3), 0x1000u);
  EXPECT_EQ(file[1024], 1);

  // -I downloads to 0x0; UART port.
  r = hdrgen({"-I", hex, "--port", "uart"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("[0x0]\r\n"), std::string::npos);
  file = readBytes(dir.file("fw.hdr"));
  EXPECT_EQ(file[1], 0);
  EXPECT_EQ(vantor::test::le32(file, 3), 0u);
  EXPECT_EQ(file[1024 + 0x1000], 1);

  // -S with NAND at a given address.
  vantor::test::writeBytes(dir.file("db.raw"), Bytes(70, 9));
  // The -S input is a raw file of 70 bytes, not a HEX file.
  r = hdrgen({"-S", dir.file("db.raw"), "--flash", "nand", "--address", "0x20000"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  file = readBytes(dir.file("db.hdr"));
  // Header byte 2 is 3 when --flash nand is given.
  EXPECT_EQ(file[2], 3);
  EXPECT_EQ(vantor::test::le32(file, 3), 0x20000u);
}

TEST(HdrgenCommand, FailuresGoToStandardErrorWithStatusOne) {
  vantor::test::TempDir dir;
  vantor::test::writeText(dir.file("fw.hex"), vantor::test::hexRecord(0, 0, {1}) + "\n");
  // Each case pairs the arguments with the exact text expected on standard error.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-C", dir.file("fw.hex"), "--address", "0x1100"},
       " >> Download_Target_Address Check Error ..Exit.\r\n"},
      {{"-N", dir.file("missing.raw")},
       "Error opening input file.\n >> " + dir.file("missing.raw") + ": No such file or directory\r\n"},
      {{"-N", ""}, " >> Cannot open file!\r\n"},
  };
  for (const auto& c : cases) {
    // The cases carry no names, so the expected message labels any failure.
    SCOPED_TRACE(c.err);
    const auto r = hdrgen(c.args);
    // For every failure the status is 1, the message appears on standard error, and it must not
    // appear on standard output.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out.find(c.err), std::string::npos);
  }
}

// An address without its "0x" is a usage error, said in the report's own words.
TEST(HdrgenCommand, AnAddressWithoutItsPrefixIsAUsageError) {
  vantor::test::TempDir dir;
  vantor::test::writeText(dir.file("fw.hex"), vantor::test::hexRecord(0, 0, {1}) + "\n");
  // The address 1000 lacks its prefix, so it fails with status 2. Nothing is printed on standard
  // output, because the report's first line is never reached.
  const auto r = hdrgen({"-C", dir.file("fw.hex"), "--address", "1000"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, " >> Enter the Hexdecimal String As Parameter....\r\n"
                   " >> the address \"1000\" does not begin with \"0x\"\r\n");
  EXPECT_EQ(r.out, "");
  // An empty address gets a second line of its own, different from the missing-prefix case.
  const auto empty = hdrgen({"-C", dir.file("fw.hex"), "--address", ""});
  EXPECT_EQ(empty.exitCode, 2);
  EXPECT_EQ(empty.err, " >> Enter the Hexdecimal String As Parameter....\r\n >> no address was typed\r\n");
}

TEST(HdrgenCommand, UsageErrors) {
  // The inputs are bare names that no test creates. The expected status 2, rather than the 1 of an
  // unopenable file, means these arguments are refused before any input is opened.
  const std::vector<std::string> cases[] = {
      {"fw.hex"},                               // no option
      {"-C", "-N", "fw.hex"},                   // two options
      {"-C"},                                   // no input
      {"-C", "a.hex", "b.hex"},                 // two inputs
      {"-I", "fw.hex", "--address", "0x1000"},  // -I always uses 0x0
      {"-C", "fw.hex", "--port", "usb2"},
      {"-S", "fw.hex", "--flash", "nor"},
      {"-C", "fw.hex", "--address"},
      {"-X", "fw.hex"},
  };
  for (const auto& args : cases) {
    const auto r = hdrgen(args);
    // The first argument identifies which case failed.
    EXPECT_EQ(r.exitCode, 2) << args.front();
    EXPECT_NE(r.err.find("usage: vantor hdrgen"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
}

// A toolchain's own app.bin is kept unless --force; --image writes the image elsewhere.
TEST(HdrgenCommand, KeepsAnImageFileWithOtherDataUnlessForcedOrGivenAnotherName) {
  vantor::test::TempDir dir;
  const std::string hex = dir.file("app.hex");
  vantor::test::writeText(hex, vantor::test::hexRecord(0, 0x1000, {1, 2, 3}) + "\n");
  // This app.bin holds 4000 bytes of 0x5A, which is not the image this HEX file produces, so it
  // counts as other data.
  const Bytes toolchain(4000, 0x5A);
  vantor::test::writeBytes(dir.file("app.bin"), toolchain);

  // Without --force or --image the command stops with status 1. app.bin is left byte for byte and
  // no .hdr is written, so the check comes before the download file.
  auto r = hdrgen({"-C", hex});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, " >> Image file exists with other data, not replaced [" + dir.file("app.bin") +
                       "] ..Exit.\r\nvantor hdrgen: --force replaces it; --image PATH writes the image elsewhere\n");
  EXPECT_EQ(readBytes(dir.file("app.bin")), toolchain);
  EXPECT_FALSE(vantor::test::fileExists(dir.file("app.hdr")));

  // With --image the temporary image goes to flat.bin, and the report names that path.
  r = hdrgen({"-C", hex, "--image", dir.file("flat.bin")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(" >> Temp Bin Hex File\t\t[" + dir.file("flat.bin") + "][0x1400]\r\n"), std::string::npos);
  EXPECT_EQ(readBytes(dir.file("app.bin")), toolchain);

  r = hdrgen({"-C", hex, "--force"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(" >> Image file replaced, it held other data [" + dir.file("app.bin") + "]\r\n"),
            std::string::npos) << r.out;
  // The replaced app.bin now holds the 0x1400-byte image.
  EXPECT_EQ(readBytes(dir.file("app.bin")).size(), 0x1400u);
  EXPECT_EQ(hdrgen({"-N", hex, "--image", "x.bin"}).exitCode, 2);  // only the HEX options make an image
}

// A full disk (here a file size limit: writes past it fail) and a FIFO as input: the failure
// names the file and the reason, nothing partial is left, an earlier download file stays.
TEST(HdrgenCommand, AFullDiskOrAFifoLeavesNothingPartial) {
  vantor::test::TempDir dir;
  const std::string raw = dir.file("fw.raw");
  // 6000 patterned bytes plus the 1024-byte header exceed the 4096-byte limit below, so writing
  // fw.hdr fails partway.
  vantor::test::writeBytes(raw, vantor::test::patternBytes(6000, 3));
  const Bytes previous = {'p', 'r', 'e', 'v'};
  // This earlier fw.hdr must come through the failed run unchanged.
  vantor::test::writeBytes(dir.file("fw.hdr"), previous);
  vantor::test::ChildOptions options;
  // The child runs under a file size limit, so writes past 4096 bytes fail with "File too large".
  options.fileSizeLimit = 4096;
  vantor::test::ChildProcess full({kVantor, "hdrgen", "-S", raw}, options);
  ASSERT_TRUE(full.wait());
  EXPECT_TRUE(full.exitedWith(1)) << full.err();
  EXPECT_EQ(full.err(), " >> Cannot write output file [" + dir.file("fw.hdr") + "] ..Exit.\r\n >> " +
                            dir.file("fw.hdr") + ": File too large\r\n");
  EXPECT_EQ(readBytes(dir.file("fw.hdr")), previous);
  // Only the two original files remain, so the failed run leaves no temporary or partial file in
  // the folder.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"fw.hdr", "fw.raw"}));

  // A named pipe with no writer is used as the HEX input.
  ASSERT_EQ(::mkfifo(dir.file("pipe.hex").c_str(), 0644), 0);
  vantor::test::ChildProcess fifo({kVantor, "hdrgen", "-C", dir.file("pipe.hex")});
  // The 20-second wait fails the test if the command blocks on the FIFO instead of refusing it.
  ASSERT_TRUE(fifo.wait(std::chrono::seconds(20))) << "the command waits on the FIFO";
  EXPECT_TRUE(fifo.exitedWith(1));
  EXPECT_NE(fifo.err().find(dir.file("pipe.hex") + ": it is a named pipe (FIFO), not a regular file"),
            std::string::npos) << fifo.err();
}
