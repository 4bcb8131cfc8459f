#include "platform/tiktok_live/sign_fetch.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/common/json_depth.h"

namespace vocarel {

namespace {

// The server's own explanation, kept short and free of control characters.
std::string server_message(const std::string& body) {
  const auto answer = parse_json_bounded<nlohmann::json>(body);
  std::string text;
  if (answer.is_object()) {
    auto it = answer.find("message");
    if (it != answer.end() && it->is_string()) text = it->get<std::string>();
  }
  std::string clean;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
  }
  if (clean.size() > 160) clean = clean.substr(0, 157) + "...";
  return clean;
}

// Control characters (a terminal escape among them) must not reach the streamer's status
// line or the console log through a value the server chose.
bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string with_reason(std::string text, const std::string& reason) {
  if (!reason.empty()) text += ": " + reason;
  return text;
}

std::string json_member(const std::string& body, const char* key) {
  const auto answer = parse_json_bounded<nlohmann::json>(body);
  if (!answer.is_object()) return {};
  auto it = answer.find(key);
  if (it == answer.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return {};
}

}  // namespace

SignedFetch interpret_sign_response(const HttpResponse& response) {
  SignedFetch out;
  const std::string status = std::to_string(response.status);
  const std::string reason = server_message(response.body);
  switch (response.status) {
    case 200:
      break;
    case 429: {
      std::string label = json_member(response.body, "limit_label");
      std::string text = "Limite de conexoes do servidor de assinatura do TikTok atingido (HTTP 429";
      if (!label.empty() && !has_control_character(label) && label.size() < 80) text += ", " + label;
      out.failure = text +
                    "); o Vocarel tenta de novo sozinho. Uma chave de API propria do servidor "
                    "de assinatura aumenta o limite";
      return out;
    }
    case 401:
    case 403:
      out.failure = with_reason(
          "O servidor de assinatura recusou o acesso (HTTP " + status + "); confira a chave de API", reason);
      return out;
    case 402:
      out.failure = with_reason("O servidor de assinatura exige um plano pago para isso (HTTP 402)", reason);
      return out;
    default:
      if (response.status >= 500) {
        out.failure = with_reason("O servidor de assinatura do TikTok falhou (HTTP " + status + ")", reason);
      } else {
        out.failure =
            with_reason("Resposta inesperada do servidor de assinatura (HTTP " + status + ")", reason);
      }
      return out;
  }

  if (response.body.empty()) {
    out.failure = "O TikTok recusou o servidor de assinatura (resposta vazia); nova tentativa em instantes";
    return out;
  }
  if (response.body.front() == '{') {
    // Some refusals come as JSON with status 200.
    out.failure = with_reason("O servidor de assinatura recusou o pedido", reason);
    return out;
  }
  webcast::FetchResult result;
  if (!result.ParseFromString(response.body)) {
    out.failure = "Resposta ilegivel do servidor de assinatura";
    return out;
  }
  out.tt_cookies = response.header("x-set-tt-cookie");
  if (out.tt_cookies.empty()) {
    out.failure = "Resposta incompleta do servidor de assinatura (sem os cookies do TikTok)";
    return out;
  }
  if (result.push_server().empty()) {
    out.failure =
        "O TikTok nao ofereceu o chat desta live (sem servidor de WebSocket); nova tentativa em instantes";
    return out;
  }
  out.result = std::move(result);
  return out;
}

}  // namespace vocarel
