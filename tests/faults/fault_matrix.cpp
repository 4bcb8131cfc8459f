/*
 * Gathers the rows recorded by tests in one table under a mutex, and prints it as Markdown when
 * GoogleTest tears down its global environments, after the tests. With no rows it prints nothing.
 */
#include "tests/faults/fault_matrix.h"

#include <gtest/gtest.h>

#include <iostream>
#include <mutex>
#include <vector>

namespace vocarel::testing {
namespace {

std::mutex& rows_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Built on first use, so it doesn't depend on the order in which static objects of different files
// are initialized.
std::vector<MatrixRow>& rows() {
  static std::vector<MatrixRow> table;
  return table;
}

// A cell must not break the Markdown table.
std::string cell(std::string text) {
  // Resumes two characters on, past the backslash and the pipe just written; otherwise the same
  // pipe would be found again without end.
  for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2))
    text.replace(at, 1, "\\|");
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

class PrintMatrix : public ::testing::Environment {
 public:
  void TearDown() override {
    std::lock_guard lock(rows_mutex());
    if (rows().empty()) return;
    std::cout << "\nFault matrix (client x fault -> what the streamer sees)\n\n"
              << "| client | fault | user sees | afterwards |\n|---|---|---|---|\n";
    for (const MatrixRow& row : rows())
      std::cout << "| " << cell(row.client) << " | " << cell(row.fault) << " | " << cell(row.user_sees)
                << " | " << cell(row.afterwards) << " |\n";
    std::cout << std::endl;
  }
};

// Registers during static initialization, before the tests run; GoogleTest owns and deletes the
// object.
[[maybe_unused]] ::testing::Environment* const printer = ::testing::AddGlobalTestEnvironment(new PrintMatrix);

}  // namespace

void record_row(MatrixRow row) {
  std::lock_guard lock(rows_mutex());
  rows().push_back(std::move(row));
}

}  // namespace vocarel::testing
