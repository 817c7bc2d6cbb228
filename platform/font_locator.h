#pragma once
// Finds a font file named the Windows way ("arial.ttf", "ARIALBD.TTF") on this machine: first the file
// itself, by name without regard to letter case, in the usual font folders; otherwise the installed font
// that is metric-compatible with it (Liberation for Arial, Times New Roman and Courier New, Carlito for
// Calibri ...), asked of fontconfig.
#include <QString>
#include <QStringList>

namespace tavorin {

class FontLocator {
 public:
  virtual ~FontLocator() = default;
  // The path of a readable font file standing for `windows_file_name`; empty when nothing fits.
  virtual QString locate(const QString& windows_file_name) = 0;
};

class SystemFontLocator final : public FontLocator {
 public:
  // The usual font folders: the user's, then the system's.
  SystemFontLocator();
  explicit SystemFontLocator(QStringList folders, bool use_fontconfig = true);
  QString locate(const QString& windows_file_name) override;

  // The fontconfig pattern that stands in for a Windows font file, e.g. "Liberation Sans:bold".
  static QString substitute_pattern(const QString& windows_file_name);

 private:
  QString find_by_name(const QString& lower_name);
  QStringList folders_;
  bool use_fontconfig_;
};

FontLocator& font_locator();
void set_font_locator(FontLocator* locator);  // tests; nullptr restores the real one

}  // namespace tavorin
