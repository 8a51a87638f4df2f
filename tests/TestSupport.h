// Helpers shared by the test files: a scratch working directory, whole-file reads, running a
// built program and loading the built library, the same on Linux and Windows.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

namespace gearloom {
namespace testing {

int ProcessId();

// A fresh temporary directory made the working directory for the scope; removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    m_previous = fs::current_path(ec);
    const fs::path base = fs::temp_directory_path(ec);
    const std::string stem = "gearloom-test-" + std::to_string(ProcessId()) + "-";
    for (int i = 0; i < 1000 && m_path.empty() && !base.empty(); ++i) {
      const fs::path candidate = base / (stem + std::to_string(i));
      if (fs::create_directory(candidate, ec)) m_path = candidate.generic_string();
    }
    if (!m_path.empty()) fs::current_path(m_path, ec);
    if (ec) m_path.clear();
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::current_path(m_previous, ec);
    if (!ec && !m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool ok() const { return !m_path.empty(); }
  const std::string& path() const { return m_path; }

 private:
  std::filesystem::path m_previous;
  std::string m_path;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct ProgramRun {
  int status = -1;     // the exit code, or -1 when it did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs a program with its arguments, one command line with no shell syntax, and collects
// what it printed.
ProgramRun RunProgram(const std::string& commandLine);

// Beside the platform layer's loading calls: whether the library at path is loaded in this
// process already, and letting go of a library the platform layer loaded.
bool IsLibraryLoaded(const char* path);
void UnloadLibrary(void* library);

// A parameterized case's name made of what it is: letters and digits kept, every other run
// of characters one '_' ("cycle on: target" gives "cycle_on_target"), which is all the test
// framework takes in a name.
std::string CaseName(const std::string& text);

namespace detail {
template <class T, class = void>
struct HasWhat : std::false_type {};
template <class T>
struct HasWhat<T, std::void_t<decltype(std::declval<const T&>().what)>> : std::true_type {};

template <class T>
std::string Describe(const T& param) {
  if constexpr (HasWhat<T>::value) {
    return param.what;
  } else {
    static_assert(std::is_arithmetic_v<T>, "name the cases with NameCasesBy");
    return param < 0 ? "minus_" + std::to_string(-param) : std::to_string(param);
  }
}
}  // namespace detail

// Name generators for INSTANTIATE_TEST_SUITE_P, so that a case keeps its name from run to run
// and build to build: NameCases names a table row by its `what` and a number by its value;
// NameCasesBy(describe) by what describe(param) says.
struct NameCases {
  template <class Info>
  std::string operator()(const Info& info) const {
    return CaseName(detail::Describe(info.param));
  }
};

template <class Describe>
auto NameCasesBy(Describe describe) {
  return [describe](const auto& info) { return CaseName(describe(info.param)); };
}

}  // namespace testing
}  // namespace gearloom
