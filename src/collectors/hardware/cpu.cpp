// Processor decisions kept apart from the probes so tests can drive them.
#include "collectors/hardware/cpu.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "collectors/hardware/text.h"

namespace velto::collectors {

std::string brand_text(const std::optional<BrandBytes>& bytes) {
  if (!bytes) return "";
  const auto* begin = reinterpret_cast<const char*>(bytes->data());
  // Without a NUL all 48 bytes are kept; anything after the first NUL is ignored.
  const auto* end = std::find(begin, begin + bytes->size(), '\0');
  std::string text(begin, end);
  return is_valid_utf8(text) ? text : "";
}

CpuInfo make_cpu(std::uint64_t threads, const std::optional<BrandBytes>& brand,
                 std::optional<std::uint64_t> mhz, std::optional<std::uint64_t> cores) {
  CpuInfo cpu;
  cpu.threads = threads;
  // With threads 0 the brand and the clock are ignored even when given. cores still falls back to
  // threads, so it is 0 unless a count was passed.
  cpu.model = threads == 0 ? "Unknown" : brand_text(brand);
  cpu.frequency_mhz = threads == 0 ? 0 : mhz.value_or(0);
  cpu.cores = cores.value_or(threads);
  return cpu;
}

std::uint64_t count_core_records(std::span<const unsigned char> records) {
  std::uint64_t cores = 0;
  std::size_t offset = 0;
  while (records.size() - offset >= 8) {
    std::uint32_t relationship;
    std::uint32_t size;
    std::memcpy(&relationship, records.data() + offset, 4);
    std::memcpy(&size, records.data() + offset + 4, 4);
    // A size below 8 would not move past the header and could revisit the same record forever. For
    // example, records of size 48 with relationships 0, 2, 0 count 2.
    if (size < 8 || size > records.size() - offset) break;
    if (relationship == 0) ++cores;
    offset += size;
  }
  return cores;
}

std::optional<std::uint64_t> count_cores_with(
    const std::function<BufferQuery(unsigned char* buffer, std::uint32_t& size)>& query) {
  std::uint32_t size = 0;
  // The sizing call must answer insufficient_buffer; ok or failed without a buffer give nothing.
  if (query(nullptr, size) != BufferQuery::insufficient_buffer) return std::nullopt;
  std::vector<unsigned char> buffer;
  for (;;) {
    buffer.assign(size, 0);
    std::uint32_t reported = size;
    const BufferQuery result = query(buffer.data(), reported);
    if (result == BufferQuery::ok) {
      // The reported size is capped at the buffer's length, so the walk never reads past it.
      return count_core_records(std::span(buffer.data(), std::min<std::size_t>(reported, size)));
    }
    if (result != BufferQuery::insufficient_buffer) return std::nullopt;
    // A report no larger than the buffer just tried would repeat the same call, so the size grows
    // by one; at the 32-bit maximum no larger size exists.
    if (reported <= size) {
      if (size == std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
      reported = size + 1;
    }
    size = reported;
  }
}

}  // namespace velto::collectors
