#pragma once
// The steps of a block read over the cable, for whoever shows them (the
// transfer window's TransferReadTrace). The link reads the same way
// whether anyone listens or not.
#include <cstdint>

namespace vorn {

enum class ReadKind {
  Clock,  // the clock and registers ("RTS")
  Flash,  // a flash sector
};

class ReadObserver {
 public:
  virtual ~ReadObserver() = default;
  virtual void Started(ReadKind) {}
  // At the top of every attempt, `chunk` bytes wanted.
  virtual void Attempt(ReadKind, int /*chunk*/) {}
  // The request is about to go out with `budget` requests left in session.
  virtual void Sending(ReadKind, int /*chunk*/, int /*budget*/) {}
  virtual void ByteMissing(ReadKind) {}
  virtual void ReplyChecked(ReadKind, uint16_t /*sent*/, uint16_t /*crc*/, int /*received*/) {}
  // A good block took the bytes [before, after) of the read.
  virtual void Stored(ReadKind, int /*before*/, int /*after*/) {}
  // After a good block: the size of the next one (0 when done).
  virtual void NextChunk(ReadKind, int /*chunk*/) {}
  // A block failed its checksum, arrived short or too slowly.
  virtual void Failed(ReadKind, int /*chunk*/) {}
};

}  // namespace vorn
