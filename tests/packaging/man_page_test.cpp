// A manual page from a help text: the synopsis with its wrapped lines and its other forms, the
// options, and the sections the help text opens.
#include "packaging/man_page.h"

#include <gtest/gtest.h>

namespace vantor::packaging {
namespace {

// Name, program, footer and date are fixed, so each test varies only the help text it renders.
ManPageSource source(const std::string& help) {
  ManPageSource s;
  s.name = "sim";
  s.program = "sim";
  s.footer = "Vantor 1";
  s.date = "1 Jan 2026";
  s.help = help;
  return s;
}

TEST(ManPage, WrappedSynopsisLinesStayInTheSynopsisAndEachFormStartsALine) {
  const std::string page = renderManPage(source(
      "usage: sim [--dir DIR] [--absent]\n"
      "           [--quiet]\n"
      "       sim [--dir DIR] ctl COMMAND\n"
      "\n"
      "Simulates a device.\n"
      "\n"
      "  --quiet  no log\n"));
  // The wrapped `[--quiet]` joins the first form's line after a space. The second `sim` form
  // starts after `.br`. The program name is bold through `\fB`…`\fR`, hyphens are escaped as `\-`,
  // and DESCRIPTION follows the synopsis directly.
  EXPECT_NE(page.find(".SH SYNOPSIS\n\\fBsim\\fR [\\-\\-dir DIR] [\\-\\-absent] [\\-\\-quiet]\n.br\n"
                      "\\fBsim\\fR [\\-\\-dir DIR] ctl COMMAND\n.SH DESCRIPTION\n"),
            std::string::npos)
      << page;
  // The second usage form must not also appear as description text after the synopsis.
  EXPECT_EQ(page.find("ctl COMMAND", page.find(".SH DESCRIPTION")), std::string::npos) << page;
}

TEST(ManPage, ExitStatusEnvironmentAndFilesBecomeSectionsOfTheirItems) {
  const std::string page = renderManPage(source(
      "usage: sim [--quiet]\n"
      "Simulates a device.\n"
      "  --quiet  no log\n"
      "           at all\n"
      "Exit status:\n"
      "  0  done\n"
      "  2  a usage error\n"
      "Environment:\n"
      "  SIM_DIR  the folder\n"
      "Files:\n"
      "  /etc/sim.conf  the settings\n"));
  // The indented continuation `at all` becomes another body line of the same `.TP` item rather
  // than a new option.
  const std::size_t options = page.find(".SH OPTIONS\n.TP\n\\fB\\-\\-quiet\\fR\nno log\nat all\n");
  // Each exit code becomes its own `.TP` item with the code in bold and its meaning on the next
  // line.
  const std::size_t status = page.find(".SH EXIT STATUS\n.TP\n\\fB0\\fR\ndone\n.TP\n\\fB2\\fR\na usage error\n");
  const std::size_t environment = page.find(".SH ENVIRONMENT\n.TP\n\\fBSIM_DIR\\fR\nthe folder\n");
  const std::size_t files = page.find(".SH FILES\n.TP\n\\fB/etc/sim.conf\\fR\nthe settings\n");
  ASSERT_NE(options, std::string::npos) << page;
  ASSERT_NE(status, std::string::npos) << page;
  ASSERT_NE(environment, std::string::npos) << page;
  ASSERT_NE(files, std::string::npos) << page;
  // The sections must appear as options, exit status, environment, files, the same order in which
  // the help text opens them.
  EXPECT_LT(options, status);
  EXPECT_LT(status, environment);
  EXPECT_LT(environment, files);
}

}  // namespace
}  // namespace vantor::packaging
