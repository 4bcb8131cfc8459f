/*
 * Writes fields by appending to a string and reads them by consuming a view from the front. Both
 * directions use the same key, the field number shifted left by three with the wire type in the
 * low three bits, followed by the payload. One malformed field makes the reader give up the whole
 * buffer, so a caller gets a complete list or nothing.
 */
#include "tests/tiktok/wire.h"

namespace vocarel {

// Low seven bits go first, with the top bit set on every byte but the last: 300 becomes 0xAC 0x02.
void WireWriter::_raw_varint(std::uint64_t value) {
  while (value >= 0x80) {
    _data += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  _data += static_cast<char>(value);
}

WireWriter& WireWriter::varint(int field, std::uint64_t value) {
  _raw_varint(static_cast<std::uint64_t>(field) << 3 | 0);
  _raw_varint(value);
  return *this;
}

WireWriter& WireWriter::bytes(int field, std::string_view value) {
  _raw_varint(static_cast<std::uint64_t>(field) << 3 | 2);
  _raw_varint(value.size());
  _data.append(value);
  return *this;
}

namespace {

// Fails when the data ends mid-number or when a tenth byte still has its continuation bit set.
bool read_varint(std::string_view& data, std::uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (data.empty()) return false;
    const auto byte = static_cast<unsigned char>(data.front());
    data.remove_prefix(1);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::vector<WireField>> read_wire(std::string_view data) {
  std::vector<WireField> fields;
  while (!data.empty()) {
    std::uint64_t key = 0;
    if (!read_varint(data, key)) return std::nullopt;
    WireField field;
    field.number = static_cast<int>(key >> 3);
    field.wire_type = static_cast<int>(key & 7);
    if (field.number == 0) return std::nullopt;
    switch (field.wire_type) {
      case 0:
        if (!read_varint(data, field.value)) return std::nullopt;
        break;
      case 1:
        if (data.size() < 8) return std::nullopt;
        data.remove_prefix(8);
        break;
      case 2: {
        std::uint64_t length = 0;
        if (!read_varint(data, length) || length > data.size()) return std::nullopt;
        // A view into the caller's buffer, which must outlive the returned fields.
        field.bytes = data.substr(0, length);
        data.remove_prefix(length);
        break;
      }
      case 5:
        if (data.size() < 4) return std::nullopt;
        data.remove_prefix(4);
        break;
      default:
        return std::nullopt;
    }
    fields.push_back(field);
  }
  return fields;
}

const WireField* find_field(const std::vector<WireField>& fields, int number) {
  for (const WireField& field : fields) {
    if (field.number == number) return &field;
  }
  return nullptr;
}

}  // namespace vocarel
