// What the command line writes: standard output and error, with every
// failed write remembered so that the run can say so, and files named as the
// path the program opened, their control bytes escaped.
#pragma once

#include <string>
#include <string_view>

#include "platform/dosfs.h"
#include "store/diff.h"
#include "store/errors.h"

namespace tavel::cli {

// Standard output; a failed write is remembered (OutputFailed).
void Out(std::string_view text);
// One line on standard error.
void Err(std::string_view line);
// The errno of the first failed write to standard output (after a final
// flush), 0 when every write went out.
int OutputError();

// What the change lines of this run put around old and new values: red and
// green when colours are on, else nothing.
void SetChangeColours(bool on);
const ChangeMarks& Marks();

// The lines of the fatal errors (the store's ErrorLine), each naming the file
// as Shown does, with the reason of a file error after it.
std::string Fatal(const dos::IoError& error);
std::string Fatal(const TooManyAreas& error);
std::string Fatal(const ParamFilesInUse& error);

}  // namespace tavel::cli
