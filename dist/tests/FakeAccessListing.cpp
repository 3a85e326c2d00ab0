// Stands in for icacls.exe in a throwaway prefix (Wine's own prints nothing): prints the access
// listing in the file named by CALVIX_ACCESS_LISTING (or in that name followed by "." and the
// name asked about, where such a file exists), with "{name}" replaced by the name asked about and
// "{pad}" by as many spaces, as icacls aligns its lines.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

int main(int argc, char** argv) {
  const char* listing = std::getenv("CALVIX_ACCESS_LISTING");
  if (argc < 2 || !listing) return 1;
  const std::string name = argv[1];
  std::ifstream in(std::string(listing) + "." + name);
  if (!in) in.open(listing);
  if (!in) return 1;
  for (std::string line; std::getline(in, line);) {
    ReplaceAll(line, "{name}", name);
    ReplaceAll(line, "{pad}", std::string(name.size(), ' '));
    std::printf("%s\r\n", line.c_str());
  }
  return 0;
}
