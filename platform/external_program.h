#pragma once
// Runs an outside program the safe way: an argument list (never a shell), an absolute program path,
// a working folder of the caller's choosing and a time limit after which the program and everything
// it started are killed.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tavorin {

// What a run keeps of a program's output: plenty for any message, and a bound on memory however much
// the program writes.
inline constexpr qsizetype PROGRAM_OUTPUT_MAX_BYTES = 4 * 1024 * 1024;

struct ProgramRun {
  bool started = false;
  bool timed_out = false;
  bool crashed = false;
  int exit_code = -1;
  QByteArray output;  // standard output and standard error, merged; only the last PROGRAM_OUTPUT_MAX_BYTES
  bool output_cut = false;  // the program wrote more than that
  bool ok() const { return started && !timed_out && !crashed && exit_code == 0; }
};

// The absolute path of the first of `names` found on the search path (PATH as it is now), or of the
// first existing executable `fallbacks`; empty when there is none.
QString find_program(const QStringList& names, const QStringList& fallbacks = {});

// Runs `program` (an absolute path) with `args` in `work_dir`, waiting at most `timeout_ms`.
// The program runs in a session of its own, so a time-out kills its children too. Its output is read
// while it runs and only its end kept.
ProgramRun run_program_limited(const QString& program, const QStringList& args, const QString& work_dir,
                               int timeout_ms, const QStringList& extra_env = {});

// TMPDIR, TEMP and TMP set to `dir`, for extra_env: what a program writes to "the temporary folder"
// lands in the caller's private one.
QStringList private_temp_env(const QString& dir);

// Copies `path` into `dir` under the plain `name`, so no file name (a leading "-" or "%", quotes, a
// newline) can reach a program as anything but a file. False and the reason in *error otherwise.
bool stage_input(const QString& path, const QString& dir, const QString& name, QString* error);

// What went wrong with a run that was not ok(), for a message, with the end of the program's output.
QString run_failure_text(const QString& tool, const ProgramRun& run, int timeout_ms);

}  // namespace tavorin
