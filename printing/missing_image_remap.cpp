/*
 * Treats one repaired path as proof that a whole folder moved. The old and the new folder form a
 * mapping, which is applied to the path of each other sticker whose image is missing, and a result
 * is kept only if the caller's exists() confirms the new file. Nothing is updated here: the caller
 * gets the list, and the question text is built from it.
 */
#include "printing/missing_image_remap.h"

#include <QDir>

#include "printing/missing_image_search.h"

namespace tavorin {

namespace {

QString folded_folder(const QString& folder) { return QDir::cleanPath(folder).toCaseFolded(); }

}  // namespace

std::vector<ImageRemap> remap_other_missing(const QString& old_path, const QString& new_path,
                                            const std::vector<StickerImagePath>& others,
                                            const std::function<bool(const QString&)>& exists) {
  std::vector<ImageRemap> out;
  const QString old_folder = QDir::cleanPath(stored_path_folder(old_path));
  const QString new_folder = QDir::cleanPath(stored_path_folder(new_path));
  // A bare file name has no folder, so no mapping can be drawn from it.
  if (old_folder.isEmpty() || new_folder.isEmpty() || folded_folder(old_folder) == folded_folder(new_folder)) return out;
  QString prefix = folded_folder(old_folder);
  // With the slash, "/a/kit/" does not match "/a/kit2/x.png". The root "/" already ends in one.
  if (!prefix.endsWith(QLatin1Char('/'))) prefix += QLatin1Char('/');
  for (const StickerImagePath& s : others) {
    if (s.image_path.isEmpty() || exists(s.image_path)) continue;
    QString path = s.image_path;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path = QDir::cleanPath(path);
    if (!path.toCaseFolded().startsWith(prefix)) continue;
    // Cut from the unfolded path, so the rest keeps its letter case: with "/a/Kit" moved to
    // "/b/Kit", "\a\kit\sub\X.png" becomes "/b/Kit/sub/X.png".
    const QString rest = path.mid(prefix.size());
    const QString candidate = new_folder.endsWith(QLatin1Char('/')) ? new_folder + rest : new_folder + QLatin1Char('/') + rest;
    if (exists(candidate)) out.push_back({s.id, s.name, candidate});
  }
  return out;
}

QString remap_question_text(const std::vector<ImageRemap>& remaps) {
  QStringList lines;
  for (std::size_t i = 0; i < remaps.size() && i < std::size_t(REMAP_NAMES_SHOWN); ++i)
    lines << QStringLiteral("  • ") + remaps[i].name;
  // 15 remaps give 12 names and "and 3 more".
  if (remaps.size() > std::size_t(REMAP_NAMES_SHOWN))
    lines << QStringLiteral("  … and %1 more").arg(remaps.size() - REMAP_NAMES_SHOWN);
  // The names go in last, so a "%1" inside one is not taken for a placeholder.
  return QStringLiteral("Found %1 other sticker(s) whose images can be auto-resolved using the same folder mapping:"
                        "\n\n%2\n\nUpdate them all now?")
      .arg(remaps.size())
      .arg(lines.join(QLatin1Char('\n')));
}

}  // namespace tavorin
