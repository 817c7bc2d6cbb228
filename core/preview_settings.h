#pragma once
// The preview size and import resolution settings: reading what the user typed, the messages of a
// refusal, and storing accepted values. No widgets here.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "core/setting_ranges.h"
#include "core/typed_number.h"

namespace tavorin {

struct PreviewSizeField {
  const char* key;      // "small", "medium", "large"
  const char* label;    // the dialog's row label
  const char* setting;  // the settings key
};
// In the dialog's and the check's order: small, medium, large.
const std::array<PreviewSizeField, 3>& preview_size_fields();

inline const QString INVALID_VALUE_TITLE = QStringLiteral("Invalid Value");

struct PreviewSizesCheck {
  std::map<QString, int> sizes;  // by key, when every field is valid
  QStringList problems;          // the failing keys, in field order
  bool ok() const { return problems.isEmpty(); }
  // "Values must be whole numbers between 50 and 1200.\nProblem field(s): small, large"
  QString message() const;
};
// texts in field order.
PreviewSizesCheck check_preview_sizes(const std::array<QString, 3>& texts);
// Stores the three sizes as text under their settings keys, in one transaction.
void save_preview_sizes(const std::map<QString, int>& sizes);

std::optional<int> check_import_dpi(const QString& text);
QString import_dpi_problem_text();  // "DPI must be a whole number between 72 and 1200."
inline constexpr int IMPORT_DPI_PRESETS[] = {72, 96, 150, 300, 600};

// A spin box's text for a value: the whole number right-aligned in 4 characters.
QString spin_text(std::int64_t value);

}  // namespace tavorin
