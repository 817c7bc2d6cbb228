#pragma once
// Handing a file to the desktop's default application for its type (the counterpart of the Windows
// shell's "open"). The program never runs the file itself.
#include <QString>
#include <optional>

namespace tavorin {

class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  // Nothing on success, else why the file could not be handed over.
  virtual std::optional<QString> open(const QString& path) = 0;
};

// xdg-open from the search path, started detached with the file's absolute path as its one argument
// (never through a shell).
class XdgDesktopOpener : public DesktopOpener {
 public:
  std::optional<QString> open(const QString& path) override;
};

}  // namespace tavorin
