// Speech normalization over a chat corpus: our single scan against the same two rules
// written as PCRE2 patterns and run with its JIT, the usual way to do this with regexes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/paired_rounds.h"
#include "chat_corpus.h"
#include "core/text_normalize.h"

namespace vocarel::bench {
namespace {

// The two rules as regexes: a laugh pass, then a slang pass over its result. Word edges are
// look-arounds on the same word characters (letters, Nd/Nl/No numbers, "_"). Case is
// spelled out in the laugh classes; the slang alternation uses PCRE2's caseless mode.
class Pcre2Normalizer {
 public:
  Pcre2Normalizer() {
    const std::string word = R"([\p{L}\p{Nd}\p{Nl}\p{No}_])";
    std::string keys;
    // Longest keys first, so "vcs" is tried before "vc" and no match needs a retry.
    for (std::size_t length = 4; length >= 1; --length) {
      for (const SlangEntry& entry : SLANG_MAP) {
        if (entry.key.size() != length) continue;
        if (!keys.empty()) keys += "|";
        keys += entry.key;
        _slang.emplace(entry.key, entry.replacement);
      }
    }
    _laugh = compile("(?<!" + word + ")(?:[hHaA]{4,}|[kK]{3,}|[rRsS]{4,})(?!" + word + ")", 0);
    _keys = compile("(?<!" + word + ")(?:" + keys + ")(?!" + word + ")", PCRE2_CASELESS);
    _match = pcre2_match_data_create(4, nullptr);
  }
  ~Pcre2Normalizer() {
    pcre2_match_data_free(_match);
    pcre2_code_free(_laugh);
    pcre2_code_free(_keys);
  }
  Pcre2Normalizer(const Pcre2Normalizer&) = delete;
  Pcre2Normalizer& operator=(const Pcre2Normalizer&) = delete;

  std::string normalize(const std::string& text) {
    if (text.empty()) return text;
    std::string laughs =
        replace_all(_laugh, text, [](std::string_view) { return std::string_view("hahaha"); });
    return replace_all(_keys, laughs, [this](std::string_view found) {
      _lower.assign(found);
      for (char& c : _lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
      return std::string_view(_slang.at(_lower));
    });
  }

 private:
  static pcre2_code* compile(const std::string& pattern, uint32_t extra) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(),
                                     PCRE2_UTF | PCRE2_UCP | extra, &error, &offset, nullptr);
    if (code == nullptr) throw std::runtime_error("pcre2_compile failed at " + std::to_string(offset));
    if (pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0)
      throw std::runtime_error("pcre2_jit_compile failed");
    return code;
  }

  template <typename Replace>
  std::string replace_all(pcre2_code* code, const std::string& subject, Replace replacement) {
    std::string out;
    PCRE2_SIZE start = 0;
    PCRE2_SIZE copied = 0;
    auto data = reinterpret_cast<PCRE2_SPTR>(subject.data());
    while (start <= subject.size()) {
      int rc = pcre2_jit_match(code, data, subject.size(), start, 0, _match, nullptr);
      if (rc < 0) break;
      PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(_match);
      out.append(subject, copied, ovector[0] - copied);
      out.append(replacement(std::string_view(subject).substr(ovector[0], ovector[1] - ovector[0])));
      copied = start = ovector[1];  // matches are never empty
    }
    if (copied == 0) return subject;
    out.append(subject, copied, std::string::npos);
    return out;
  }

  pcre2_code* _laugh = nullptr;
  pcre2_code* _keys = nullptr;
  pcre2_match_data* _match = nullptr;
  std::unordered_map<std::string, std::string_view> _slang;
  std::string _lower;
};

const std::vector<std::string>& corpus() {
  static const std::vector<std::string> lines = chat_corpus();
  return lines;
}

std::size_t corpus_bytes() {
  std::size_t bytes = 0;
  for (const std::string& line : corpus()) bytes += line.size();
  return bytes;
}

void BM_NormalizeForSpeech(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& line : corpus()) benchmark::DoNotOptimize(normalize_for_speech(line));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(corpus().size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus_bytes()));
}
BENCHMARK(BM_NormalizeForSpeech);

void BM_Pcre2JitTwoPasses(benchmark::State& state) {
  Pcre2Normalizer pcre2;
  for (auto _ : state) {
    for (const std::string& line : corpus()) benchmark::DoNotOptimize(pcre2.normalize(line));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(corpus().size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus_bytes()));
}
BENCHMARK(BM_Pcre2JitTwoPasses);

// Timing two implementations only means something when they agree on every line.
bool outputs_agree() {
  Pcre2Normalizer pcre2;
  std::size_t changed = 0;
  for (const std::string& line : corpus()) {
    std::string ours = normalize_for_speech(line);
    std::string theirs = pcre2.normalize(line);
    if (ours != theirs) {
      std::fprintf(stderr, "outputs differ for \"%s\":\n  ours  \"%s\"\n  pcre2 \"%s\"\n", line.c_str(),
                   ours.c_str(), theirs.c_str());
      return false;
    }
    if (ours != line) ++changed;
  }
  std::printf("corpus: %zu lines, %zu bytes, %zu lines changed by normalization; outputs agree\n",
              corpus().size(), corpus_bytes(), changed);
  return true;
}

// The ratio from alternating rounds of the two over the whole corpus, median of per-round
// ratios: the Google Benchmark blocks above run one after the other and drift apart.
void print_paired_ratio(int rounds) {
  Pcre2Normalizer pcre2;
  using Clock = std::chrono::steady_clock;
  auto timed = [](auto&& normalize) {
    const auto start = Clock::now();
    for (const std::string& line : corpus()) benchmark::DoNotOptimize(normalize(line));
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  const auto result = paired_rounds(
      rounds, [&] { return timed([](const std::string& line) { return normalize_for_speech(line); }); },
      [&] { return timed([&](const std::string& line) { return pcre2.normalize(line); }); });
  result.print_ratio("normalize_for_speech / PCRE2-JIT");
}

}  // namespace
}  // namespace vocarel::bench

int main(int argc, char** argv) {
  if (!vocarel::bench::outputs_agree()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vocarel::bench::print_paired_ratio(101);
  return 0;
}
