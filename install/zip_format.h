/*
 * Fixed ZIP format values and little-endian field readers shared by the end-record,
 * central-directory and entry-writer code. The sizes cover only each record's fixed part; variable
 * name, extra and comment fields follow it.
 */
#pragma once

#include <cstdint>

namespace orvanta::zip {

// Record signatures and fixed sizes of the ZIP format (PKWARE APPNOTE).
inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
inline constexpr std::uint32_t kZip64EndRecordSignature = 0x06064b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;

inline constexpr std::size_t kLocalHeaderBytes = 30;
inline constexpr std::size_t kCentralHeaderBytes = 46;
inline constexpr std::size_t kEndRecordBytes = 22;
inline constexpr std::size_t kZip64EndRecordBytes = 56;
inline constexpr std::size_t kZip64LocatorBytes = 20;
// The largest value a 16-bit comment length can hold.
inline constexpr std::size_t kMaxCommentBytes = 0xFFFF;

// Header ID of the ZIP64 extended information extra field.
inline constexpr std::uint16_t kZip64ExtraId = 0x0001;

// General purpose flags.
inline constexpr std::uint16_t kFlagEncrypted = 1U << 0U;
inline constexpr std::uint16_t kFlagStrongEncryption = 1U << 6U;
inline constexpr std::uint16_t kFlagUtf8Name = 1U << 11U;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

// Host system in the high byte of "version made by".
inline constexpr unsigned kHostUnix = 3;

inline std::uint16_t Le16(const unsigned char* p) {
  // Bytes are promoted before shifting. Example: 0x34, 0x12 give 0x1234.
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8U));
}

inline std::uint32_t Le32(const unsigned char* p) {
  // Each byte is widened to 32 bits before shifting, so the top byte shifted by 24 stays unsigned.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8U) |
         (static_cast<std::uint32_t>(p[2]) << 16U) | (static_cast<std::uint32_t>(p[3]) << 24U);
}

inline std::uint64_t Le64(const unsigned char* p) {
  // The low word comes first, matching little-endian order.
  return static_cast<std::uint64_t>(Le32(p)) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32U);
}

}  // namespace orvanta::zip
