// SHA-256 (FIPS 180-4): the fingerprint a recording keeps of the configuration text it was made with,
// so that a later reader can tell whether a configuration file is still the one that was used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
 public:
  Sha256();
  // Adds `size` bytes to the message.
  void Update(const void* data, std::size_t size);
  void Update(const std::string& text) { Update(text.data(), text.size()); }
  // The digest of everything added, as 64 lower-case hexadecimal digits. Ends the message: the object
  // is not to be updated afterwards.
  std::string HexDigest();

  // The digest of one text.
  static std::string Of(const std::string& text);

 private:
  void Block(const uint8_t* block);

  uint32_t state_[8];
  uint8_t buffer_[64];
  std::size_t buffered_ = 0;
  uint64_t length_ = 0;  // bytes added so far
};
