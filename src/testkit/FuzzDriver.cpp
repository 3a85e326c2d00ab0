// A small stand-in for libFuzzer's driver, for builds without clang: it feeds the target's
// LLVMFuzzerTestOneInput first every seed input as it is, then pseudo-random inputs and mutations
// of the seeds, until a number of inputs or a number of seconds is reached. The sanitizers of the
// build turn any fault into a failed run; the input that caused it is saved first.
//
//   usage: <target> [--runs N (0: no limit)] [--seconds S] [--seed X] [--max-len L] [seed file or folder ...]
//
// The same seed gives the same inputs, so a failure can be replayed with the seed it printed, or
// by passing the saved input as the only seed with --runs 1.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

struct Options {
  std::uint64_t runs = 20000;
  double seconds = 20;
  std::uint64_t seed = 0x5EED0F0CA1F1ULL;
  std::size_t maxLength = 4096;
  std::vector<std::string> seedPaths;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--runs" && hasValue) {
      options.runs = std::strtoull(argv[++i], nullptr, 0);
    } else if (arg == "--seconds" && hasValue) {
      options.seconds = std::strtod(argv[++i], nullptr);
    } else if (arg == "--seed" && hasValue) {
      options.seed = std::strtoull(argv[++i], nullptr, 0);
    } else if (arg == "--max-len" && hasValue) {
      options.maxLength = std::max<std::size_t>(1, std::strtoull(argv[++i], nullptr, 0));
    } else if (arg.starts_with("--")) {
      std::fprintf(stderr, "unknown option %s\n", arg.c_str());
      return false;
    } else {
      options.seedPaths.push_back(arg);
    }
  }
  return true;
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files in name order, so that the run does not depend on the order the folder lists them in.
std::vector<Bytes> LoadSeeds(const std::vector<std::string>& paths) {
  std::vector<std::filesystem::path> files;
  for (const std::string& path : paths) {
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
    } else {
      files.emplace_back(path);
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<Bytes> seeds;
  for (const auto& file : files) seeds.push_back(ReadFile(file));
  return seeds;
}

class InputMaker {
 public:
  InputMaker(std::uint64_t seed, std::size_t maxLength, const std::vector<Bytes>& seeds)
      : random_(seed), maxLength_(maxLength), seeds_(seeds) {}

  // One in four inputs is random bytes; the others are seeds changed in a few places.
  Bytes Next() {
    if (seeds_.empty() || Below(4) == 0) return RandomBytes(RandomLength());
    Bytes input = seeds_[Below(seeds_.size())];
    const std::size_t changes = 1 + Below(8);
    for (std::size_t i = 0; i < changes; ++i) Mutate(input);
    if (input.size() > maxLength_) input.resize(maxLength_);
    return input;
  }

 private:
  std::size_t Below(std::size_t bound) { return bound == 0 ? 0 : static_cast<std::size_t>(random_() % bound); }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(random_()); }

  // Short inputs far more often than long ones: most faults need only a few bytes.
  std::size_t RandomLength() {
    const std::size_t limit = std::min(maxLength_, std::size_t{1} << (1 + Below(13)));
    return Below(limit + 1);
  }

  Bytes RandomBytes(std::size_t length) {
    Bytes bytes(length);
    for (std::uint8_t& byte : bytes) byte = Byte();
    return bytes;
  }

  std::uint32_t InterestingValue() {
    static constexpr std::array<std::uint32_t, 14> values = {
        0, 1, 2, 4, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    return values[Below(values.size())];
  }

  void Mutate(Bytes& input) {
    const std::size_t at = Below(input.size() + 1);
    switch (Below(9)) {
      case 0:
        if (at < input.size()) input[at] ^= static_cast<std::uint8_t>(1u << Below(8));
        break;
      case 1:
        if (at < input.size()) input[at] = Byte();
        break;
      case 2: {  // a little-endian value of 1, 2 or 4 bytes
        const std::uint32_t value = InterestingValue();
        const std::size_t width = std::size_t{1} << Below(3);
        for (std::size_t i = 0; i < width && at + i < input.size(); ++i) {
          input[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
        break;
      }
      case 3: {
        const Bytes inserted = RandomBytes(1 + Below(16));
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
        break;
      }
      case 4: {
        const std::size_t count = std::min(input.size() - at, 1 + Below(32));
        input.erase(input.begin() + static_cast<std::ptrdiff_t>(at),
                    input.begin() + static_cast<std::ptrdiff_t>(at + count));
        break;
      }
      case 5: {  // repeat a piece of the input elsewhere in it
        if (input.empty()) break;
        const std::size_t from = Below(input.size());
        const std::size_t count = std::min(input.size() - from, 1 + Below(64));
        const Bytes piece(input.begin() + static_cast<std::ptrdiff_t>(from),
                          input.begin() + static_cast<std::ptrdiff_t>(from + count));
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
        break;
      }
      case 6: {  // splice in a piece of another seed
        const Bytes& other = seeds_[Below(seeds_.size())];
        if (other.empty()) break;
        const std::size_t from = Below(other.size());
        const std::size_t count = std::min(other.size() - from, 1 + Below(256));
        for (std::size_t i = 0; i < count && at + i < input.size(); ++i) input[at + i] = other[from + i];
        break;
      }
      case 7:
        input.resize(at);
        break;
      default:
        if (at < input.size()) input[at] = static_cast<std::uint8_t>(InterestingValue());
        break;
    }
  }

  std::mt19937_64 random_;
  std::size_t maxLength_;
  const std::vector<Bytes>& seeds_;
};

// The input running now, saved by the sanitizers' death callback.
const Bytes* g_current = nullptr;

void SaveCurrentInput() {
  if (!g_current) return;
  const char* const name = "fuzz-crash-input";
  if (std::FILE* file = std::fopen(name, "wb")) {
    std::fwrite(g_current->data(), 1, g_current->size(), file);
    std::fclose(file);
    std::fprintf(stderr, "fuzz: the failing input (%zu bytes) is in %s\n", g_current->size(), name);
  }
}

void Run(const Bytes& input) {
  g_current = &input;
  LLVMFuzzerTestOneInput(input.data(), input.size());
  g_current = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;
  if (options.runs == 0) options.runs = UINT64_MAX;  // bounded by time only
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(SaveCurrentInput);
#endif
  const std::vector<Bytes> seeds = LoadSeeds(options.seedPaths);
  std::printf("fuzz: seed %#llx, %zu seed inputs, at most %llu inputs or %.0f s\n",
              static_cast<unsigned long long>(options.seed), seeds.size(),
              static_cast<unsigned long long>(options.runs), options.seconds);
  std::fflush(stdout);

  const Clock::time_point start = Clock::now();
  const auto deadline =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
  std::uint64_t ran = 0;
  for (const Bytes& seed : seeds) {
    if (ran >= options.runs) break;
    Run(seed);
    ++ran;
  }
  InputMaker maker(options.seed, options.maxLength, seeds);
  while (ran < options.runs && Clock::now() < deadline) {
    Run(maker.Next());
    ++ran;
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("fuzz: %llu inputs ran without a fault in %.1f s\n", static_cast<unsigned long long>(ran), elapsed);
  return 0;
}
