/*
 * Feeds argument lists to parse_command_line and checks the action it picks, what answer writes
 * and which arguments go on to the toolkit. Argv turns a list of words into the argc and argv pair
 * that main receives and runs the parser on it. The resulting CommandLine is then asked for its
 * answer, with two string streams standing for standard output and standard error. An answer of 0
 * or 2 is an exit status, while -1 means there was nothing to answer and the program goes on to
 * run.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vocarel {
namespace {

// Owns writable copies of the arguments, as the operating system hands them to main.
struct Argv {
  // The pointers are taken from _words, the member, after the move. They stay good only while
  // those strings live unchanged, and a copied Argv would still point into the strings of the
  // first. The null at the end is not counted by argc.
  explicit Argv(std::vector<std::string> words) : _words(std::move(words)) {
    for (auto& word : _words) _pointers.push_back(word.data());
    _pointers.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(_words.size()); }
  char** argv() { return _pointers.data(); }
  CommandLine parse() { return parse_command_line(argc(), argv()); }

 private:
  std::vector<std::string> _words;
  std::vector<char*> _pointers;
};

// Stops at toolkit_argc, before the null entry that ends the array; building a string from that
// one would be undefined.
std::vector<std::string> toolkit_words(const CommandLine& line) {
  std::vector<std::string> words;
  for (int i = 0; i < line.toolkit_argc; ++i) words.emplace_back(line.toolkit_argv[i]);
  return words;
}

// A request for version or help wins over what follows it, so the unknown "--bogus" after
// "--version" is not refused.
TEST(CommandLine, AnswersVersionAndHelpBeforeAnythingElse) {
  struct Case {
    std::vector<std::string> words;
    CommandLineAction action;
  };
  const Case cases[] = {
      {{"vocarel", "--version"}, CommandLineAction::ShowVersion},
      {{"vocarel", "-v"}, CommandLineAction::ShowVersion},
      {{"vocarel", "--help"}, CommandLineAction::ShowHelp},
      {{"vocarel", "-h"}, CommandLineAction::ShowHelp},
      {{"vocarel", "-?"}, CommandLineAction::ShowHelp},
      // The first of them answers; the toolkit options before it are not run.
      {{"vocarel", "-platform", "xcb", "--help", "--version"}, CommandLineAction::ShowHelp},
      {{"vocarel", "--version", "--bogus"}, CommandLineAction::ShowVersion},
  };
  for (const auto& c : cases) {
    Argv args(c.words);
    EXPECT_EQ(args.parse().action, c.action) << c.words.back();
  }

  Argv version({"/usr/bin/vocarel", "--version"});
  std::ostringstream out, err;
  EXPECT_EQ(version.parse().answer(out, err), 0);
  EXPECT_EQ(out.str(), "Zephra42 Vocarel 1.0.4\n");
  EXPECT_EQ(err.str(), "");
}

TEST(CommandLine, HelpListsTheOptionsAndEveryEnvironmentVariable) {
  Argv help({"vocarel", "--help"});
  std::ostringstream out, err;
  EXPECT_EQ(help.parse().answer(out, err), 0);
  const std::string text = out.str();
  // rfind with position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(text.rfind("Usage: vocarel ", 0), 0u) << text;
  for (const char* expected :
       {"--help", "--version", "-platform", "APPDATA", "VOCAREL_YOUTUBE_BASE_URL", "VOCAREL_TIKTOK_WEB_URL",
        "VOCAREL_TIKTOK_API_URL", "VOCAREL_TIKTOK_SIGN_URL", "VOCAREL_EDGE_TTS_URL", "VOCAREL_TWITCH_IRC_URL",
        "VOCAREL_EDGE_BROWSER_VERSION", "VOCAREL_SPEECH_URL", "VOCAREL_KICK_PUSHER_URL",
        "VOCAREL_KICK_API_URL"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  EXPECT_EQ(err.str(), "");
}

// The word to be refused stands last in each row, which lets the loop look for words.back() in the
// message. In the last row "-reverse" is accepted and "--verbose" is the one named.
TEST(CommandLine, RefusesWhatItDoesNotKnowWithOneLineAndStatusTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"vocarel", "--bogus"},
      {"vocarel", "-x"},
      {"vocarel", "--platform=xcb"},  // Qt reads -platform only with a separate value
      {"vocarel", "chat.txt"},
      {"vocarel", "-"},
      {"vocarel", "-platform"},  // the value is missing
      {"vocarel", "-reverse", "--verbose"},
  };
  for (const auto& words : cases) {
    Argv args(words);
    const CommandLine line = args.parse();
    EXPECT_EQ(line.action, CommandLineAction::Reject) << words.back();
    std::ostringstream out, err;
    EXPECT_EQ(line.answer(out, err), 2) << words.back();
    EXPECT_EQ(out.str(), "");
    const std::string message = err.str();
    // The first line break must be the last character, so the message is a single line. An empty
    // message would slip through here, since npos equals 0 - 1, but the next check catches it.
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    EXPECT_NE(message.find("'" + words.back() + "'"), std::string::npos) << message;
  }
}

// An option's value is taken with it: "--version" after "-qwindowtitle" is a window title, so the
// action stays Run. An empty argument list still gives the toolkit a program name.
TEST(CommandLine, HandsTheToolkitItsOwnOptionsAndNothingElse) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> toolkit;
  };
  const Case cases[] = {
      {{"vocarel"}, {"vocarel"}},
      {{}, {"vocarel"}},
      {{"vocarel", "-platform", "offscreen"}, {"vocarel", "-platform", "offscreen"}},
      {{"vocarel", "--display", ":3", "-reverse"}, {"vocarel", "--display", ":3", "-reverse"}},
      {{"vocarel", "-style=fusion", "-qwindowtitle", "--version"},
       {"vocarel", "-style=fusion", "-qwindowtitle", "--version"}},
      {{"vocarel", "-qmljsdebugger=port:1234", "-widgetcount"},
       {"vocarel", "-qmljsdebugger=port:1234", "-widgetcount"}},
  };
  for (const auto& c : cases) {
    Argv args(c.words);
    const CommandLine line = args.parse();
    // back() on an empty vector is undefined, hence the guard for the row without words.
    ASSERT_EQ(line.action, CommandLineAction::Run) << (c.words.empty() ? "" : c.words.back());
    EXPECT_EQ(toolkit_words(line), c.toolkit);
    // One entry more than the count, for the closing null, as in the argv of main.
    ASSERT_EQ(line.toolkit_argv.size(), static_cast<std::size_t>(line.toolkit_argc) + 1);
    EXPECT_EQ(line.toolkit_argv.back(), nullptr);
    std::ostringstream out, err;
    EXPECT_EQ(line.answer(out, err), -1);
    EXPECT_EQ(out.str() + err.str(), "");
  }
}

}  // namespace
}  // namespace vocarel
