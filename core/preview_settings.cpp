/*
 * Checks the preview sizes and import resolution a user typed, words the refusals and stores
 * accepted sizes. The field table ties this together: its order pairs each typed text with a size
 * name, and it gives the settings key each size is stored under. Checking and storing are separate
 * calls, and save_preview_sizes tests no range itself, so check_preview_sizes has to come first.
 */
#include "core/preview_settings.h"

#include "core/db.h"
#include "core/settings.h"

namespace tavorin {

namespace {
constexpr int SPIN_WIDTH_CHARS = 4;

bool in_range(std::int64_t v, std::int64_t lo, std::int64_t hi) { return v >= lo && v <= hi; }
}  // namespace

const std::array<PreviewSizeField, 3>& preview_size_fields() {
  static const std::array<PreviewSizeField, 3> fields{{
      {"small", "Small  (S)", "preview_px_small"},
      {"medium", "Medium (M)", "preview_px_medium"},
      {"large", "Large  (L)", "preview_px_large"},
  }};
  return fields;
}

QString PreviewSizesCheck::message() const {
  return QStringLiteral("Values must be whole numbers between %1 and %2.\nProblem field(s): %3")
      .arg(PREVIEW_PX_MIN)
      .arg(PREVIEW_PX_MAX)
      .arg(problems.join(QStringLiteral(", ")));
}

// Every field is tested before the result is decided, so one refusal names all failing keys. With
// "40", "300" and "900" only small is listed, and sizes stays empty although two values were
// valid.
PreviewSizesCheck check_preview_sizes(const std::array<QString, 3>& texts) {
  PreviewSizesCheck out;
  std::map<QString, int> sizes;
  for (size_t i = 0; i < texts.size(); ++i) {
    const QString key = QString::fromLatin1(preview_size_fields()[i].key);
    const auto v = read_typed_whole_number(texts[i]);
    if (v && in_range(*v, PREVIEW_PX_MIN, PREVIEW_PX_MAX)) {
      sizes[key] = int(*v);
    } else {
      out.problems << key;
    }
  }
  if (out.ok()) out.sizes = std::move(sizes);
  return out;
}

void save_preview_sizes(const std::map<QString, int>& sizes) {
  // All three or none: the window takes the new sizes only when this returns.
  Connection conn = get_conn();
  in_transaction(conn, [&] {
    for (const PreviewSizeField& f : preview_size_fields()) {
      auto it = sizes.find(QString::fromLatin1(f.key));
      // A size missing from the map leaves its stored value untouched.
      if (it != sizes.end())
        conn.exec("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)",
                  {QString::fromLatin1(f.setting), QString::number(it->second)});
    }
  });
}

std::optional<int> check_import_dpi(const QString& text) {
  const auto v = read_typed_whole_number(text);
  if (!v || !in_range(*v, IMPORT_DPI_MIN, IMPORT_DPI_MAX)) return std::nullopt;
  return int(*v);
}

QString import_dpi_problem_text() {
  return QStringLiteral("DPI must be a whole number between %1 and %2.").arg(IMPORT_DPI_MIN).arg(IMPORT_DPI_MAX);
}

// The width is a minimum: 96 gains two leading spaces, while 12000 keeps all five digits.
QString spin_text(std::int64_t value) { return QString::number(value).rightJustified(SPIN_WIDTH_CHARS, QLatin1Char(' ')); }

}  // namespace tavorin
