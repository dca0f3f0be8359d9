/*
 * Collects lines in memory and writes them to a descriptor in blocks of 4096 bytes or more. The
 * constructor opens the file, WriteLine fills the buffer and Flush empties it. Close reports the
 * last write's result, while the destructor drops it.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/dosfs.h"
#include "platform/file_io.h"

namespace tavel::dos {

TextFile::TextFile(std::string_view dos_name, Mode mode) : name_(dos_name) {
  const auto host = HostPath(dos_name);
  if (!host) throw IoError(kPathNotFound, name_);
  const int flags = O_WRONLY | O_CLOEXEC | (mode == Mode::kCreate ? O_CREAT | O_TRUNC : O_APPEND);
  fd_ = OpenNoWait(*host, flags, 0644);
  if (fd_ < 0) throw IoError(OpenError(errno, *host), name_);
}

TextFile::~TextFile() {
  if (fd_ < 0) return;
  if (!failed_) WriteAll(fd_, buffer_);
  ::close(fd_);
}

void TextFile::Flush() {
  const bool ok = WriteAll(fd_, buffer_);
  // Cleared even after a failure, so a block that may be partly written is not sent again.
  buffer_.clear();
  if (!ok) {
    failed_ = true;
    throw IoError(kDiskWriteError, name_);
  }
}

void TextFile::WriteLine(std::string_view line) {
  if (fd_ < 0) throw IoError(kFileNotOpen, name_);
  if (failed_) throw IoError(kDiskWriteError, name_);
  buffer_.append(line);
  buffer_.append("\r\n");
  if (buffer_.size() >= 4096) Flush();
}

void TextFile::Close() {
  if (fd_ < 0) throw IoError(kFileNotOpen, name_);
  bool ok = !failed_;
  if (ok) {
    try {
      Flush();
    } catch (const IoError&) {
      ok = false;
    }
  }
  if (::close(fd_) != 0) ok = false;
  // Reset before the throw, so the destructor does not close the descriptor twice.
  fd_ = -1;
  if (!ok) throw IoError(kDiskWriteError, name_);
}

}  // namespace tavel::dos
