// The run-time library loader on Windows: LoadLibraryW of a DLL this build makes, and a
// function table bound from its list as the program's libraries are.
#include <gtest/gtest.h>

#include "platform/runtime_library/library_functions.h"
#include "platform/runtime_library/runtime_library.h"
#include "win_test_support.h"

// The probe's functions as a user of the DLL declares them; the second is left out of the
// DLL on purpose.
extern "C" int vocarel_probe_answer();
extern "C" int vocarel_probe_absent();

namespace vocarel {
namespace {

using testing::host_path;
using testing::ScratchFolder;
namespace fs = std::filesystem;

// u8string() gives UTF-8 whatever the system's code page, whereas string() would convert to the
// ANSI one and could not carry every character used here. The copy turns char8_t units into plain
// chars byte by byte.
std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TEST(WindowsRuntimeLibrary, OpensADllByPathAndBindsItsFunction) {
  ScratchFolder scratch;
  // A folder outside the ANSI code page: the name must reach LoadLibraryW as UTF-16.
  const fs::path folder = scratch / fs::path(u8"bibliotecas \u00e7\u00e3o \u4e2d");
  fs::create_directories(folder);
  fs::copy_file(host_path(PROBE_LIBRARY_PATH), folder / "vocarel_probe.dll");

  RuntimeLibrary library(utf8(folder / "vocarel_probe.dll"), "probe");
  int (*answer)() = nullptr;
  library.bind(answer, "vocarel_probe_answer");
  // The pointer started as null, so this shows that bind filled it; ASSERT stops the test before a
  // null call.
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
}

TEST(WindowsRuntimeLibrary, AMissingFunctionIsNamedInTheError) {
  RuntimeLibrary library(utf8(host_path(PROBE_LIBRARY_PATH)), "probe");
  void (*absent)() = nullptr;
  try {
    library.bind(absent, "vocarel_probe_absent");
    FAIL() << "bind did not throw";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "probe lacks vocarel_probe_absent");
  }
}

#define VOCAREL_PROBE_FUNCTIONS(X) X(vocarel_probe_, answer)
#define VOCAREL_PROBE_FUNCTIONS_WITH_ABSENT(X) X(vocarel_probe_, answer) X(vocarel_probe_, absent)

struct ProbeApi {
  VOCAREL_PROBE_FUNCTIONS(VOCAREL_LIBRARY_FUNCTION)
};
struct ProbeApiWithAbsent {
  VOCAREL_PROBE_FUNCTIONS_WITH_ABSENT(VOCAREL_LIBRARY_FUNCTION)
};

TEST(WindowsRuntimeLibrary, AFunctionTableIsBoundFromItsListAndNamesAMissingFunction) {
  const RuntimeLibrary library(utf8(host_path(PROBE_LIBRARY_PATH)), "probe");
  ProbeApi api;
  VOCAREL_BIND_LIBRARY_FUNCTIONS(VOCAREL_PROBE_FUNCTIONS, library, api);
  ASSERT_NE(api.answer, nullptr);
  EXPECT_EQ(api.answer(), 42);

  ProbeApiWithAbsent incomplete;
  try {
    VOCAREL_BIND_LIBRARY_FUNCTIONS(VOCAREL_PROBE_FUNCTIONS_WITH_ABSENT, library, incomplete);
    FAIL() << "binding did not throw";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "probe lacks vocarel_probe_absent");
  }
}

TEST(WindowsRuntimeLibrary, AMissingDllIsReportedWithItsNameAndTheSystemError) {
  try {
    RuntimeLibrary library("vocarel_no_such_library.dll", "nothing");
    FAIL() << "a missing DLL opened";
  } catch (const std::runtime_error& error) {
    // 126 is ERROR_MOD_NOT_FOUND. The text carries the file name given to the constructor, not the
    // label "nothing".
    EXPECT_STREQ(error.what(), "cannot load vocarel_no_such_library.dll (Windows error 126)");
  }
}

TEST(WindowsRuntimeLibrary, SystemDllsAreFoundByName) {
  RuntimeLibrary kernel("kernel32.dll", "kernel32");
  DWORD (*current_process_id)() = nullptr;
  kernel.bind(current_process_id, "GetCurrentProcessId");
  EXPECT_EQ(current_process_id(), GetCurrentProcessId());
}

}  // namespace
}  // namespace vocarel
