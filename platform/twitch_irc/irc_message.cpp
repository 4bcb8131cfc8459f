#include "platform/twitch_irc/irc_message.h"

namespace vocarel {

std::string IrcMessage::tag(std::string_view name) const {
  const auto it = tags.find(name);
  return it == tags.end() ? std::string() : it->second;
}

std::string IrcMessage::source_nick() const { return source.substr(0, source.find('!')); }

std::string IrcMessage::trailing() const { return params.empty() ? std::string() : params.back(); }

std::string unescape_tag_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    if (++i == value.size()) break;
    switch (value[i]) {
      case 's':
        out += ' ';
        break;
      case ':':
        out += ';';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      default:
        out += value[i];
    }
  }
  return out;
}

namespace {

// The next space-separated word, leaving `rest` after the spaces that follow it.
std::string_view take_word(std::string_view& rest) {
  const auto end = rest.find(' ');
  const std::string_view word = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return word;
}

void parse_tags(std::string_view text, IrcMessage& message) {
  while (!text.empty()) {
    const auto end = text.find(';');
    const std::string_view item = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (item.empty()) continue;
    const auto equals = item.find('=');
    std::string key(item.substr(0, equals));
    message.tags[std::move(key)] =
        equals == std::string_view::npos ? std::string() : unescape_tag_value(item.substr(equals + 1));
  }
}

}  // namespace

std::optional<IrcMessage> parse_irc_line(std::string_view line) {
  IrcMessage message;
  std::string_view rest = line;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '@') {
    rest.remove_prefix(1);
    parse_tags(take_word(rest), message);
  }
  if (!rest.empty() && rest.front() == ':') {
    rest.remove_prefix(1);
    message.source = std::string(take_word(rest));
  }
  message.command = std::string(take_word(rest));
  if (message.command.empty()) return std::nullopt;
  while (!rest.empty()) {
    if (rest.front() == ':') {
      message.params.emplace_back(rest.substr(1));
      break;
    }
    message.params.emplace_back(take_word(rest));
  }
  return message;
}

std::vector<std::string_view> split_irc_lines(std::string_view message) {
  std::vector<std::string_view> lines;
  while (!message.empty()) {
    const auto end = message.find('\n');
    std::string_view line = message.substr(0, end);
    message = end == std::string_view::npos ? std::string_view() : message.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace vocarel
