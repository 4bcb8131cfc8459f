// IRC lines as Twitch's chat sends them: IRCv3 tags (with their escaped values), the source,
// the command and its parameters. docs/protocols/twitch-irc.md has the grammar and its sources.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vocarel {

struct IrcMessage {
  std::map<std::string, std::string, std::less<>> tags;  // values unescaped
  std::string source;                                    // after ":" up to the first space
  std::string command;                                   // "PRIVMSG", "001", ...
  std::vector<std::string> params;                       // the trailing one last, without ":"

  // The tag's value, empty when it is missing.
  std::string tag(std::string_view name) const;
  // The nick of the source ("ronni" of "ronni!ronni@ronni.tmi.twitch.tv").
  std::string source_nick() const;
  // The last parameter, empty when there is none.
  std::string trailing() const;
};

// "\s" is a space, "\:" a semicolon, "\\" a backslash, "\r" and "\n" the line breaks; any
// other escaped character stands for itself and a lone backslash at the end is dropped.
std::string unescape_tag_value(std::string_view value);

// Absent for a line with no command. The line has no "\r\n".
std::optional<IrcMessage> parse_irc_line(std::string_view line);

// The lines of one WebSocket message: the server may put several in one, each ended by
// "\r\n"; empty lines are left out.
std::vector<std::string_view> split_irc_lines(std::string_view message);

}  // namespace vocarel
