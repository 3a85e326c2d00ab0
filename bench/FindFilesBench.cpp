// FindFiles on a generated tree of 50,000 files in 2,000 directories, side by side with a plain
// FindFirstFileA walk (the floor) and with the time a FileSystemObject walk took in VBScript.
//
//   FindFilesBench root                      prints the tree's folder (in the temporary folder)
//   FindFilesBench generate ROOT             builds the tree (once; kept between runs)
//   FindFilesBench measure ROOT FSO_SECONDS FSO_FILES
//                                           times FindFiles and the walk, prints the table
//   FindFilesBench threads ROOT N...        times the search's walk with N listing threads each
//                                           ("threads N SECONDS FILES" lines; 1 is the one-thread walk)
//   FindFilesBench platform ROOT N...       times a plain listing of the tree by N threads calling
//                                           FindFirstFileA/FindNextFileA, no Calvix code
//                                           ("platform-threads N SECONDS FILES" lines): whether the
//                                           platform itself lets listings run side by side
//   FindFilesBench part ROOT K N START      lists the top folders K, K+N, ... of the tree on one
//                                           thread, starting at the Unix time START, so that N
//                                           processes list the tree together ("part K SECONDS FILES")
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/ListingPrefetch.h"
#include "files/SystemDirectoryLister.h"

namespace {

constexpr int kTopDirectories = 40;
constexpr int kSubdirectoriesEach = 49;  // 40 + 40 * 49 = 2,000 directories
constexpr int kFilesPerDirectory = 25;   // 2,000 * 25 = 50,000 files
constexpr int kRuns = 5;

std::string Name(const char* stem, int n) { return stem + std::to_string(n); }

bool CreateEmptyFile(const std::string& path) {
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

bool FillDirectory(const std::string& directory) {
  if (!::CreateDirectoryA(directory.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  for (int f = 0; f < kFilesPerDirectory; ++f) {
    // Every fifth file is a text file, so the search selects a fifth of the tree.
    const std::string name = Name("file", f) + (f % 5 == 0 ? ".txt" : ".dat");
    if (!CreateEmptyFile(directory + "\\" + name)) return false;
  }
  return true;
}

int Generate(const std::string& root) {
  const std::string done = root + ".complete";
  if (::GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES) {
    std::printf("tree already present: %s\n", root.c_str());
    return 0;
  }
  ::CreateDirectoryA(root.c_str(), nullptr);
  for (int t = 0; t < kTopDirectories; ++t) {
    const std::string top = root + "\\" + Name("top", t);
    if (!FillDirectory(top)) return std::fprintf(stderr, "cannot fill %s\n", top.c_str()), 1;
    for (int s = 0; s < kSubdirectoriesEach; ++s)
      if (!FillDirectory(top + "\\" + Name("sub", s)))
        return std::fprintf(stderr, "cannot fill under %s\n", top.c_str()), 1;
  }
  CreateEmptyFile(done);
  std::printf("generated %d files in %d directories under %s\n",
              kTopDirectories * (1 + kSubdirectoriesEach) * kFilesPerDirectory,
              kTopDirectories * (1 + kSubdirectoriesEach), root.c_str());
  return 0;
}

// The floor: the same listing calls, the same joined paths, no matcher, no array.
std::size_t WalkWithFindFirstFile(const std::string& root, std::vector<std::string>& paths) {
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    const std::string directory = pending.back();
    pending.pop_back();
    WIN32_FIND_DATAA entry;
    HANDLE listing = ::FindFirstFileA((directory + "\\*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) continue;
    do {
      const std::string name = entry.cFileName;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (name != "." && name != "..") pending.push_back(directory + "\\" + name);
      } else {
        paths.push_back(directory + "\\" + name);
      }
    } while (::FindNextFileA(listing, &entry));
    ::FindClose(listing);
  }
  return paths.size();
}

// The platform's own floor for listing in parallel: N threads take directories from one shared
// stack and list them with the plain calls. The stack runs dry only when every thread is idle.
class PlainParallelListing {
 public:
  std::size_t Run(const std::string& root, unsigned threads) {
    pending_ = {root};
    busy_ = 0;
    files_ = 0;
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) workers.emplace_back([this] { Work(); });
    for (std::thread& worker : workers) worker.join();
    return files_;
  }

 private:
  void Work() {
    std::vector<std::string> found;
    std::size_t files = 0;
    for (;;) {
      std::string directory;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !pending_.empty() || busy_ == 0; });
        if (pending_.empty()) break;
        directory = std::move(pending_.back());
        pending_.pop_back();
        ++busy_;
      }
      found.clear();
      WIN32_FIND_DATAA entry;
      HANDLE listing = ::FindFirstFileA((directory + "\\*").c_str(), &entry);
      if (listing != INVALID_HANDLE_VALUE) {
        do {
          const std::string name = entry.cFileName;
          if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            ++files;
          else if (name != "." && name != "..")
            found.push_back(directory + "\\" + name);
        } while (::FindNextFileA(listing, &entry));
        ::FindClose(listing);
      }
      std::lock_guard<std::mutex> lock(mutex_);
      for (std::string& subdirectory : found) pending_.push_back(std::move(subdirectory));
      --busy_;
      ready_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    files_ += files;
    ready_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::string> pending_;
  unsigned busy_ = 0;
  std::size_t files_ = 0;
};

struct FindFilesCall {
  IDispatch* util = nullptr;
  DISPID id = DISPID_UNKNOWN;

  bool Open() {
    CLSID clsid;
    if (FAILED(::CLSIDFromProgID(L"Vandrel.OrvFileUtil", &clsid))) return false;
    if (FAILED(
            ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&util))))
      return false;
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"FindFiles")};
    return SUCCEEDED(util->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
  }
  ~FindFilesCall() {
    if (util) util->Release();
  }

  // Called by name through IDispatch, as a script calls it; returns the element count or -1.
  long Run(const std::wstring& root, const wchar_t* expression) {
    VARIANT args[3];
    V_VT(&args[2]) = VT_BSTR;
    V_BSTR(&args[2]) = ::SysAllocString(root.c_str());
    V_VT(&args[1]) = VT_BSTR;
    V_BSTR(&args[1]) = ::SysAllocString(expression);
    V_VT(&args[0]) = VT_BOOL;
    V_BOOL(&args[0]) = VARIANT_TRUE;
    DISPPARAMS params{args, nullptr, 3, 0};
    VARIANT result;
    ::VariantInit(&result);
    const HRESULT hr =
        util->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    long count = -1;
    if (SUCCEEDED(hr) && V_VT(&result) == (VT_ARRAY | VT_VARIANT)) {
      LONG upper = -1;
      ::SafeArrayGetUBound(V_ARRAY(&result), 1, &upper);
      count = upper + 1;
    } else {
      std::fprintf(stderr, "FindFiles failed: 0x%08lx\n", static_cast<unsigned long>(hr));
    }
    ::VariantClear(&result);
    ::VariantClear(&args[1]);
    ::VariantClear(&args[2]);
    return count;
  }
};

template <class Body>
double SecondsOf(Body body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

template <class Body>
double BestSeconds(Body body) {
  double best = 1e30;
  for (int run = 0; run < kRuns; ++run) best = std::min(best, SecondsOf(body));
  return best;
}

int Measure(const std::string& root, double fsoSeconds, long fsoFiles) {
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  int status = 0;
  {
    FindFilesCall findFiles;
    if (!findFiles.Open()) {
      std::fprintf(stderr, "cannot create Vandrel.OrvFileUtil (is Calvix.dll registered?)\n");
      status = 1;
    } else {
      const std::wstring wideRoot(root.begin(), root.end());
      long all = 0, text = 0;
      std::size_t walked = 0;
      // The contenders take turns within each round, so that a process or machine that slows
      // down over the runs slows all of them alike.
      double findAll = 1e30, findText = 1e30, walk = 1e30;
      for (int run = 0; run < kRuns; ++run) {
        walk = std::min(walk, SecondsOf([&] {
                          std::vector<std::string> paths;
                          walked = WalkWithFindFirstFile(root, paths);
                        }));
        findAll = std::min(findAll, SecondsOf([&] { all = findFiles.Run(wideRoot, L""); }));
        findText = std::min(findText, SecondsOf([&] { text = findFiles.Run(wideRoot, L"\\.txt$"); }));
      }
      std::printf("tree: %s (best of %d runs each; the FileSystemObject walk once, its start-up subtracted)\n",
                  root.c_str(), kRuns);
      std::printf("  %-44s %9s %8s\n", "", "seconds", "files");
      std::printf("  %-44s %9.3f %8zu\n", "FindFirstFileA walk in C++ (floor)", walk, walked);
      std::printf("  %-44s %9.3f %8ld\n", "FindFiles(root, \"\", True)", findAll, all);
      std::printf("  %-44s %9.3f %8ld\n", "FindFiles(root, \"\\.txt$\", True)", findText, text);
      std::printf("  %-44s %9.3f %8ld\n", "FileSystemObject recursive walk (VBScript)", fsoSeconds, fsoFiles);
      std::printf("ratios:\n");
      std::printf("  FindFiles all / floor          %7.2f\n", findAll / walk);
      std::printf("  FindFiles .txt / floor         %7.2f\n", findText / walk);
      std::printf("  FileSystemObject / FindFiles   %7.2f\n", fsoSeconds / findAll);
      std::printf("  FileSystemObject / floor       %7.2f\n", fsoSeconds / walk);
    }
  }
  ::CoUninitialize();
  return status;
}

// The search's own walk (every name matches) with the given numbers of listing threads.
int MeasureThreads(const std::string& root, int count, char** numbers) {
  for (int i = 0; i < count; ++i) {
    const unsigned threads = static_cast<unsigned>(std::atoi(numbers[i]));
    std::size_t found = 0;
    const double seconds = BestSeconds([&] {
      const calvix::files::Wow64Facilities wow64;
      calvix::files::SystemDirectoryLister lister(wow64);
      found = calvix::files::SearchFilesOnThreads(
                  lister, root, [](std::string_view) { return true; }, true, threads)
                  .paths.Size();
    });
    std::printf("threads %u %.4f %zu\n", threads, seconds, found);
  }
  std::printf("machine threads %u\n", calvix::files::ListingThreadsForThisMachine());
  return 0;
}

int MeasurePlatform(const std::string& root, int count, char** numbers) {
  for (int i = 0; i < count; ++i) {
    const unsigned threads = static_cast<unsigned>(std::atoi(numbers[i]));
    std::size_t found = 0;
    const double seconds = BestSeconds([&] { found = PlainParallelListing().Run(root, threads); });
    std::printf("platform-threads %u %.4f %zu\n", threads, seconds, found);
  }
  return 0;
}

// Several processes listing at once tell a lock inside one process from one the processes share.
int MeasurePart(const std::string& root, int part, int parts, double startUnixSeconds) {
  FILETIME now;
  for (;;) {
    ::GetSystemTimeAsFileTime(&now);
    const double unixSeconds =
        static_cast<double>((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 1e7 -
        11644473600.0;
    if (unixSeconds >= startUnixSeconds) break;
    ::Sleep(1);
  }
  std::size_t files = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int t = part; t < kTopDirectories; t += parts) {
    std::vector<std::string> paths;
    files += WalkWithFindFirstFile(root + "\\" + Name("top", t), paths);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("part %d %.4f %zu\n", part, elapsed.count(), files);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "root") {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    std::printf("%scalvix-bench-tree\n", temp);
    return 0;
  }
  if (argc >= 3 && std::string(argv[1]) == "generate") return Generate(argv[2]);
  if (argc >= 4 && std::string(argv[1]) == "threads") return MeasureThreads(argv[2], argc - 3, argv + 3);
  if (argc >= 4 && std::string(argv[1]) == "platform") return MeasurePlatform(argv[2], argc - 3, argv + 3);
  if (argc >= 6 && std::string(argv[1]) == "part")
    return MeasurePart(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atof(argv[5]));
  if (argc >= 5 && std::string(argv[1]) == "measure") return Measure(argv[2], std::atof(argv[3]), std::atol(argv[4]));
  std::fprintf(stderr,
               "usage: FindFilesBench root | generate ROOT | measure ROOT FSO_SECONDS FSO_FILES | threads ROOT N... |"
               " platform ROOT N... | part ROOT K N START\n");
  return 2;
}
