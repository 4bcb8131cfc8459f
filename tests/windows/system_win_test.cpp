// The Windows certificate store handed to OpenSSL, and the choice of libcurl's DLL.
#include <gtest/gtest.h>

#include "platform/common/system_roots.h"
#include "platform/curl_loader/curl_library.h"
#include "win_test_support.h"

namespace vocarel {
namespace {

using testing::ScopedEnv;

TEST(WindowsSystemRoots, TheRootStoreYieldsDerCertificates) {
  const std::vector<std::string> roots = system_root_certificates_der();
  ASSERT_FALSE(roots.empty()) << "the ROOT store is empty";
  for (const std::string& der : roots) {
    ASSERT_GE(der.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(der[0]), 0x30);  // a DER SEQUENCE
    // The outer length, in its long form, covers exactly the rest of the bytes.
    const auto first = static_cast<unsigned char>(der[1]);
    if (first & 0x80) {
      const std::size_t count = first & 0x7F;
      std::size_t length = 0;
      for (std::size_t i = 0; i < count; ++i) length = (length << 8) | static_cast<unsigned char>(der[2 + i]);
      EXPECT_EQ(length + 2 + count, der.size());
    }
  }
}

TEST(WindowsCurlLibrary, VocarelLibcurlChoosesTheDll) {
  {
    ScopedEnv chosen{L"VOCAREL_LIBCURL", std::wstring(L"C:\\curl\\libcurl-x64 \u00e7.dll")};
    EXPECT_EQ(curl_library_name(), "C:\\curl\\libcurl-x64 \xC3\xA7.dll");
  }
  ScopedEnv unset{L"VOCAREL_LIBCURL", std::nullopt};
  EXPECT_EQ(curl_library_name(), "libcurl.dll");
}

}  // namespace
}  // namespace vocarel
