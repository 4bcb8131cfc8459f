// A minimal protobuf wire-format writer and reader for the fake TikTok. It is written from
// TikTok's field numbers, independently of the client's schema, so a wrong number in the
// client's schema shows up as a failing test instead of agreeing with itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vocarel {

class WireWriter {
 public:
  WireWriter& varint(int field, std::uint64_t value);
  WireWriter& boolean(int field, bool value) { return varint(field, value ? 1 : 0); }
  WireWriter& bytes(int field, std::string_view value);  // strings, bytes, nested messages
  WireWriter& message(int field, const WireWriter& nested) { return bytes(field, nested.data()); }
  const std::string& data() const { return _data; }

 private:
  void _raw_varint(std::uint64_t value);
  std::string _data;
};

struct WireField {
  int number = 0;
  int wire_type = 0;  // 0 varint, 1 fixed64, 2 length-delimited, 5 fixed32
  std::uint64_t value = 0;
  std::string_view bytes;
};

// Absent when the data is not well-formed wire format.
std::optional<std::vector<WireField>> read_wire(std::string_view data);

// First field with that number, if any.
const WireField* find_field(const std::vector<WireField>& fields, int number);

}  // namespace vocarel
