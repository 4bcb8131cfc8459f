// Process preparation on Windows: display scaling and the program's own folder.
#include <gtest/gtest.h>

#include "platform/process/process_setup.h"
#include "win_test_support.h"

namespace vocarel {
namespace {

TEST(WindowsProcessSetup, MakesTheProcessPerMonitorDpiAware) {
  const DpiAwarenessCall call = make_dpi_aware();
  ASSERT_NE(call, DpiAwarenessCall::none) << "neither scaling call exists";
  // Read back through the system, where it can say: the call must have taken effect.
  using GetAwarenessFn = HRESULT(WINAPI*)(HANDLE, int*);
  HMODULE shcore = LoadLibraryW(L"shcore.dll");
  auto get_awareness = shcore ? reinterpret_cast<GetAwarenessFn>(reinterpret_cast<void (*)()>(
                                    GetProcAddress(shcore, "GetProcessDpiAwareness")))
                              : nullptr;
  if (call == DpiAwarenessCall::per_monitor && get_awareness) {
    int awareness = -1;
    ASSERT_EQ(get_awareness(nullptr, &awareness), S_OK);
    EXPECT_EQ(awareness, 2);
  } else {
    EXPECT_TRUE(IsProcessDPIAware());
  }
  // A second call (the entry point makes one; nothing else should) does no harm.
  EXPECT_EQ(make_dpi_aware(), call);
}

TEST(WindowsProcessSetup, ExecutableDirIsTheTestProgramsFolder) {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
  const std::filesystem::path expected = std::filesystem::path(std::wstring(buffer, length)).parent_path();
  EXPECT_TRUE(std::filesystem::equivalent(executable_dir(), expected));
  EXPECT_TRUE(executable_dir().is_absolute());
}

TEST(WindowsProcessSetup, PresentOutputStreamsAreLeftAlone) {
  redirect_missing_output_streams();  // the test runs with both streams attached
  EXPECT_GE(_fileno(stdout), 0);
  EXPECT_GE(std::fputs("", stdout), 0);
}

}  // namespace
}  // namespace vocarel
