#pragma once
// QtyPresets (the preset buttons' quantities), the reading of typed quantities, and the sizes and
// limits of the quantity widget that do not need a widget to be worked out.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavorin {

using QtyPresets = std::vector<std::int64_t>;

inline const QString DEFAULT_QTY_PRESETS = QStringLiteral("1,4,7,10,13,16");
inline constexpr int PRESET_DIALOG_MAX_VALUES = 12;
// A row holds at most this many preset buttons; a longer stored list shows its first ones.
inline constexpr std::size_t MAX_PRESET_BUTTONS = 30;
inline constexpr int BTN_VALUE_MIN = 1;
inline constexpr int BTN_VALUE_MAX = 100;

QtyPresets default_qty_presets();

// The global list from the stored text of `qty_presets`: parts that are all digits once trimmed, each
// raised to at least 1, others skipped, at most MAX_PRESET_BUTTONS of them; absent or empty text gives
// the default, and so does a part made of digits that cannot be read as a number (too large, or a digit
// sign such as "²").
QtyPresets parse_qty_presets_setting(const std::optional<QString>& stored);
// `_load_qty_presets`: the rule above on the setting.
QtyPresets _load_qty_presets();
// The stored form: decimal numbers joined by "," without blanks.
QString join_qty_presets(const QtyPresets& presets);
// The first MAX_PRESET_BUTTONS of a list, as a row shows them.
QtyPresets shown_preset_buttons(QtyPresets presets);

// The Quantity Presets dialog: its box's text, one value per line.
QString preset_dialog_text(const QtyPresets& presets);
// Its Save: lines of digits with a value of at least 1, each value once, at most 12; nothing kept gives
// the list 1. Never rejects input.
QtyPresets parse_preset_dialog_text(const QString& text);

// A whole number as typed: blanks around it and a sign allowed, no fraction.
struct WholeNumber {
  enum class Status { Ok, NotWhole, TooLarge };
  Status status = Status::NotWhole;
  std::int64_t value = 0;
  bool ok() const { return status == Status::Ok; }
};
WholeNumber read_whole_number(const QString& text);

// Print Now, the sticker and kit print roads: a whole number raised to at least 1.
WholeNumber read_print_quantity(const QString& text);
// The add-sticker-to-kit rule: the digits 0 to 9 only, at least 1.
WholeNumber read_item_quantity(const QString& text);

inline const QString INVALID_QUANTITY_TITLE = QStringLiteral("Invalid Quantity");
// The sentence for a refused quantity; a number too large is told apart from one that is not a number.
QString quantity_problem_text(WholeNumber::Status status);

// The value popover: the whole part of a number, clamped to 1..100; none for text that is no number.
std::optional<int> popover_value(const QString& text);

// Quantity arithmetic on values from the shared file: at the ends of the 64-bit range instead of wrapping.
std::int64_t saturating_add(std::int64_t a, std::int64_t b);
std::int64_t saturating_mul(std::int64_t a, std::int64_t b);

// A preset press: the value plus the bonus quantity while the bonus is on (saturating).
std::int64_t preset_press_total(std::int64_t value, std::int64_t bonus_qty, bool bonus_on);

// A right-click change of one button: an item without its own list gets a copy of the global list first;
// an index outside the list changes nothing else.
void apply_preset_change(std::optional<QtyPresets>& own, const QtyPresets& global, int index, std::int64_t value);

QString preset_label(std::int64_t value);  // "×{val}"
QString bonus_label(std::int64_t value);   // "+{val}"
QString bonus_caption(bool on);            // "BONUS  ON ✓" / "BONUS  OFF"

// The self-fitting row's font size for an available width: the largest of 28 down to 8 at which the
// presets and the bonus button all fit, the bonus slot being as wide as its button or its caption
// (bonus_caption_width, the wider of its two texts), whichever is wider. label_width(size, text)
// measures a label in bold Arial.
int preset_font_size(int width, const QtyPresets& presets, std::int64_t bonus_qty, int bonus_caption_width,
                     const std::function<int(int size, const QString& label)>& label_width);
int preset_padx(int size);
int preset_pady(int size);
int preset_radius(int size);

}  // namespace tavorin
