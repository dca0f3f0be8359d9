// A scratch file of this program's own in $TMPDIR (else /tmp): a new name
// made by mkstemp, mode 0600. It goes in every case: when the object goes,
// and when SIGTERM, SIGHUP, SIGINT or SIGQUIT ends the program while it
// exists (the signal passed on to the command running, the exit hook of the
// signals run, the program then ending by the signal).
#pragma once

#include <string>

namespace tavel {

class ScratchFile {
 public:
  // `pattern`: the name's start, before the random part ("tavelsetup-");
  // `suffix` after it (".json"). Throws std::system_error when no file can be
  // made.
  ScratchFile(const std::string& pattern, const std::string& suffix);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& path() const { return path_; }
  // Replaces the contents with `text`, flushed; throws std::system_error.
  void Write(const std::string& text) const;

 private:
  std::string path_;
};

}  // namespace tavel
