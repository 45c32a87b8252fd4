/*
 * Reads and writes files of fixed 57-byte records. Encode and Decode define the layout;
 * ReadStampedRecords loads every whole record into memory, while ForEachStampedRecord streams them
 * through one buffer. Appends first cut a partial tail, so new records start on a record boundary.
 * Replace writes the whole list through WriteFileWhole.
 */
#include "common/StampedRecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/AtomicFile.h"
#include "common/Bytes.h"

namespace vorn {

// Layout: stamp at bytes 0..7, address at 8, device record at 9..56; 8 + 1 + 48 = kSize.
void StampedRecord::Encode(uint8_t* out) const {
  PutF64(out, Stamp);
  out[8] = Address;
  std::memcpy(out + 9, Record.data(), kRecordSize);
}

StampedRecord StampedRecord::Decode(const uint8_t* in) {
  StampedRecord r;
  r.Stamp = GetF64(in);
  r.Address = in[8];
  std::memcpy(r.Record.data(), in + 9, kRecordSize);
  return r;
}

namespace {

// The records go back to back in one string; an empty list gives an empty string.
std::string EncodeAll(const std::vector<StampedRecord>& records) {
  std::string bytes(records.size() * StampedRecord::kSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  for (const auto& r : records) {
    r.Encode(p);
    p += StampedRecord::kSize;
  }
  return bytes;
}

// write may take fewer bytes than asked, so it loops; EINTR is retried, and a zero-byte write
// counts as failure so the loop cannot spin.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

StampedReadResult ReadStampedRecords(const std::string& path) {
  StampedReadResult out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    out.Errno = errno;
    // ENOENT is told apart so that callers can treat a missing file differently from a failed
    // read.
    out.Status = errno == ENOENT ? StampedFileStatus::Missing : StampedFileStatus::ReadFailed;
    return out;
  }
  std::string bytes;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.Errno = errno;
      out.Status = StampedFileStatus::ReadFailed;
      ::close(fd);
      return out;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  // E.g. 134 bytes: 2 whole records (114 bytes) and 20 torn bytes, which are counted but not
  // decoded.
  size_t whole = bytes.size() / StampedRecord::kSize;
  out.TornBytes = static_cast<long long>(bytes.size() % StampedRecord::kSize);
  out.Records.reserve(whole);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t i = 0; i < whole; ++i)
    out.Records.push_back(StampedRecord::Decode(p + i * StampedRecord::kSize));
  return out;
}

StampedFileStatus ForEachStampedRecord(const std::string& path,
                                       const std::function<void(const StampedRecord&)>& fn,
                                       int* err) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (err) *err = errno;
    return errno == ENOENT ? StampedFileStatus::Missing : StampedFileStatus::ReadFailed;
  }
  // The chunk is 1024 records long (58368 bytes).
  constexpr size_t kChunk = StampedRecord::kSize * 1024;
  std::vector<uint8_t> buf(kChunk);
  size_t held = 0;  // bytes of a record cut by the chunk's end
  for (;;) {
    // New bytes are read after the `held` bytes of a cut record, so a record split across reads is
    // rebuilt whole.
    const ssize_t n = ::read(fd, buf.data() + held, buf.size() - held);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (err) *err = errno;
      ::close(fd);
      return StampedFileStatus::ReadFailed;
    }
    if (n == 0) break;
    held += static_cast<size_t>(n);
    const size_t whole = held / StampedRecord::kSize;
    // Records are handed to `fn` as soon as they are complete, before the next read.
    for (size_t i = 0; i < whole; ++i)
      fn(StampedRecord::Decode(buf.data() + i * StampedRecord::kSize));
    const size_t used = whole * StampedRecord::kSize;
    // The cut record's bytes move to the front: after a 100-byte read, one record is used and 43
    // bytes are kept. Bytes still held at end of file are a torn tail and are never handed out.
    std::copy(buf.begin() + static_cast<std::ptrdiff_t>(used),
              buf.begin() + static_cast<std::ptrdiff_t>(held), buf.begin());
    held -= used;
  }
  ::close(fd);
  return StampedFileStatus::Ok;
}

StampedFileStatus AppendStampedRecords(const std::string& path,
                                       const std::vector<StampedRecord>& records, int* err) {
  auto fail = [&](int e) {
    if (err) *err = e;
    return StampedFileStatus::WriteFailed;
  };
  // Without O_APPEND the write position is set by lseek below, after the tail is cut.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return fail(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return fail(e);
  }
  // A 134-byte file is cut back to 114, so the new records do not start shifted by 20 torn bytes.
  off_t whole = st.st_size - st.st_size % StampedRecord::kSize;
  if (whole != st.st_size && ::ftruncate(fd, whole) != 0) {
    int e = errno;
    ::close(fd);
    return fail(e);
  }
  if (::lseek(fd, whole, SEEK_SET) < 0 || !WriteAll(fd, EncodeAll(records))) {
    int e = errno;
    ::close(fd);
    // A zero-byte write leaves errno unset, so EIO stands in as the reason.
    return fail(e ? e : EIO);
  }
  // A failed close is also reported as a failed write.
  if (::close(fd) != 0) return fail(errno);
  return StampedFileStatus::Ok;
}

StampedFileStatus ReplaceStampedRecords(const std::string& path,
                                        const std::vector<StampedRecord>& records, int* err) {
  // `err` takes errno as left by the failed whole-file write.
  if (!WriteFileWhole(path, EncodeAll(records), Existing::Replace)) {
    if (err) *err = errno;
    return StampedFileStatus::WriteFailed;
  }
  return StampedFileStatus::Ok;
}

}  // namespace vorn
