// The table of what the streamer sees when each client meets each fault, filled by the fault
// tests as they pass and printed after the last one, ready to paste into a note.
#pragma once

#include <string>

namespace vocarel::testing {

struct MatrixRow {
  std::string client;  // which client, and at which point the fault hits it
  std::string fault;
  std::string user_sees;   // the reports the interface got, or the speech queue's line
  std::string afterwards;  // how the worker went on
};

void record_row(MatrixRow row);

}  // namespace vocarel::testing
