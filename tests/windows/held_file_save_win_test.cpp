// Saves while another program (a virus scanner, the search indexer, a sync client) holds
// config.json open without delete sharing, which makes the rename over it fail.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/config.h"
#include "win_test_support.h"

namespace vocarel {
namespace {

using testing::folder_entries;
using testing::read_bytes;
using testing::ScratchFolder;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// config.json opened the way scanners open it: reading and writing shared, deleting not.
class Holder {
 public:
  explicit Holder(const fs::path& path, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE)
      : _file(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr)) {}
  ~Holder() { release(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool holding() const { return _file != INVALID_HANDLE_VALUE; }
  void release() {
    if (_file != INVALID_HANDLE_VALUE) CloseHandle(_file);
    _file = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE _file;
};

// The file system's number of the file at path: a rename over it brings another number,
// a rewrite in place keeps it.
unsigned long long file_number(const fs::path& path) {
  HANDLE file =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  return (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

class HeldFileSave : public ::testing::Test {
 protected:
  void SetUp() override {
    config.set({"tiktok", "handle"}, std::string(500, 'x'));  // a long old file: no tail may stay
    config.set({"rate"}, 111);
    before = file_number(config.path);
  }

  ScratchFolder folder;
  ConfigManager config{folder.path()};
  unsigned long long before = 0;
};

TEST_F(HeldFileSave, ABriefHoldIsWaitedOutAndTheFileReplaced) {
  Holder holder(config.path);
  ASSERT_TRUE(holder.holding());
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.release();
  });
  const auto started = Clock::now();
  config.set({"rate"}, 222);
  const auto took = Clock::now() - started;
  releaser.join();

  EXPECT_GE(took, std::chrono::milliseconds(250)) << "the rename was not held up: the test holds nothing";
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  EXPECT_NE(file_number(config.path), before) << "rewritten in place instead of replaced";
  EXPECT_EQ(ConfigManager(folder.path()).get({"rate"}), 222);
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"config.json"});
}

TEST_F(HeldFileSave, AHoldThatLastsIsAnsweredByWritingInPlace) {
  Holder holder(config.path);
  ASSERT_TRUE(holder.holding());
  const auto started = Clock::now();
  config.set({"tiktok", "handle"}, "short");
  const auto took = Clock::now() - started;

  EXPECT_GE(took, std::chrono::milliseconds(1900));
  EXPECT_LT(took, std::chrono::milliseconds(4000));
  EXPECT_EQ(file_number(config.path), before);
  ConfigManager reloaded(folder.path());
  EXPECT_EQ(reloaded.get({"tiktok", "handle"}), "short");
  EXPECT_EQ(reloaded.get({"rate"}), 111);
  EXPECT_EQ(read_bytes(config.path), config_file_text(config.data, "\r\n"));
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"config.json"});
}

TEST_F(HeldFileSave, AHolderThatSharesNothingFailsTheSaveAndKeepsTheOldFile) {
  const std::string old_bytes = read_bytes(config.path);
  Holder holder(config.path, 0);
  ASSERT_TRUE(holder.holding());
  EXPECT_THROW(config.set({"rate"}, 333), std::runtime_error);
  holder.release();
  EXPECT_EQ(read_bytes(config.path), old_bytes);
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"config.json"});
  EXPECT_EQ(config.get({"rate"}), 333);  // kept in memory for the next save
  config.save();
  EXPECT_EQ(ConfigManager(folder.path()).get({"rate"}), 333);
}

}  // namespace
}  // namespace vocarel
