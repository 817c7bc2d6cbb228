/*
 * Reads quantities and preset lists from text, writes them back, and sizes the button row. The
 * list readers first sort out pieces with all_digit_signs and then convert them with read_digits,
 * which the single-quantity readers share. A reader reports trouble through WholeNumber's status,
 * and its callers differ in whether they skip, raise or refuse such a value. Nothing here keeps
 * state between calls; widths come from a callback, so no widget is needed.
 */
#include "printing/qty_presets.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/settings.h"

namespace tavorin {

namespace {
constexpr int FONT_SIZE_MAX = 28;
constexpr int FONT_SIZE_MIN = 8;
constexpr int FONT_SIZE_NARROW = 10;
constexpr int NARROW_WIDTH = 40;
constexpr int BUTTON_GAP = 4;

// Every character a digit sign of some script ("5", "٣", also "²").
bool all_digit_signs(const QString& t) {
  // all_of is true for an empty range, so without this an empty part would count as digits.
  if (t.isEmpty()) return false;
  return std::all_of(t.begin(), t.end(), [](QChar c) { return c.digitValue() >= 0; });
}

// Decimal digits (of any script, as a number reader takes them) into a 64-bit value.
WholeNumber read_digits(QStringView digits, bool negative) {
  if (digits.isEmpty()) return {};
  std::int64_t v = 0;
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  for (QChar c : digits) {
    // isDigit takes decimal digits only, so "²", which has a digit value and passes
    // all_digit_signs, ends as NotWhole here.
    if (!c.isDigit()) return {};
    const int d = c.digitValue();
    // Tested before multiplying, since signed overflow is undefined. With v at 922337203685477580
    // a next digit of 7 just fits and 8 is TooLarge.
    if (v > (max - d) / 10) return {WholeNumber::Status::TooLarge, 0};
    v = v * 10 + d;
  }
  // Negating cannot overflow because v is at most the maximum; the lowest 64-bit value itself
  // therefore reads as TooLarge.
  return {WholeNumber::Status::Ok, negative ? -v : v};
}
}  // namespace

QtyPresets default_qty_presets() { return {1, 4, 7, 10, 13, 16}; }

QtyPresets parse_qty_presets_setting(const std::optional<QString>& stored) {
  if (!stored || stored->isEmpty()) return default_qty_presets();
  QtyPresets out;
  for (const QString& part : stored->split(QLatin1Char(','))) {
    const QString t = part.trimmed();
    if (!all_digit_signs(t)) continue;
    const WholeNumber n = read_digits(t, false);
    // One unreadable part discards the values already collected as well.
    if (!n.ok()) return default_qty_presets();
    // Parts beyond the limit are still read, so a bad one late in the text also brings back the
    // default. A stored 0 becomes 1.
    if (out.size() < MAX_PRESET_BUTTONS) out.push_back(std::max<std::int64_t>(1, n.value));
  }
  // Text with no digit part, such as "a,b", gives an empty list and not the default.
  return out;
}

QtyPresets shown_preset_buttons(QtyPresets presets) {
  if (presets.size() > MAX_PRESET_BUTTONS) presets.resize(MAX_PRESET_BUTTONS);
  return presets;
}

QtyPresets _load_qty_presets() { return parse_qty_presets_setting(load_setting(QStringLiteral("qty_presets"))); }

QString join_qty_presets(const QtyPresets& presets) {
  QStringList parts;
  for (std::int64_t v : presets) parts << QString::number(v);
  return parts.join(QLatin1Char(','));
}

QString preset_dialog_text(const QtyPresets& presets) {
  QStringList lines;
  for (std::int64_t v : presets) lines << QString::number(v);
  return lines.join(QLatin1Char('\n'));
}

QtyPresets parse_preset_dialog_text(const QString& text) {
  QtyPresets out;
  QSet<std::int64_t> seen;
  for (const QString& line : text.trimmed().split(QLatin1Char('\n'))) {
    const QString t = line.trimmed();
    if (!all_digit_signs(t)) continue;
    const WholeNumber n = read_digits(t, false);
    // Unlike the stored list, a bad line costs only itself: "0", "5", "5", "²", "7" on separate
    // lines give 5 and 7.
    if (!n.ok() || n.value < 1 || seen.contains(n.value)) continue;
    seen.insert(n.value);
    out.push_back(n.value);
    // The limit counts kept values, so skipped and repeated lines do not use it up.
    if (int(out.size()) == PRESET_DIALOG_MAX_VALUES) break;
  }
  if (out.empty()) out.push_back(1);
  return out;
}

WholeNumber read_whole_number(const QString& text) {
  QStringView t = QStringView(text).trimmed();
  bool negative = false;
  if (!t.isEmpty() && (t.front() == QLatin1Char('+') || t.front() == QLatin1Char('-'))) {
    negative = t.front() == QLatin1Char('-');
    // Only one sign is removed; "+-5" and "- 5" then fail in read_digits, as their remainder does
    // not start with a digit.
    t = t.mid(1);
  }
  return read_digits(t, negative);
}

WholeNumber read_print_quantity(const QString& text) {
  WholeNumber n = read_whole_number(text);
  // "0" and "-3" both become 1, while a failed status passes through for the caller to report.
  if (n.ok()) n.value = std::max<std::int64_t>(1, n.value);
  return n;
}

WholeNumber read_item_quantity(const QString& text) {
  const QString t = text.trimmed();
  // read_digits takes digits of any script, so the narrower 0 to 9 rule has to be checked first.
  const bool ascii = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
  });
  if (!ascii) return {};
  WholeNumber n = read_digits(t, false);
  // A zero is returned as NotWhole, which leads to the general "valid quantity" sentence.
  if (n.ok() && n.value < 1) return {};
  return n;
}

QString quantity_problem_text(WholeNumber::Status status) {
  if (status == WholeNumber::Status::TooLarge) return QStringLiteral("That quantity is too large.\nPlease enter a smaller whole number.");
  return QStringLiteral("Please enter a valid quantity.");
}

std::optional<int> popover_value(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  const double whole = std::trunc(v);
  // Clamping as a double keeps the cast in range: "1e300" gives 100, "2.9" gives 2 and "0.5" gives
  // 1.
  return int(std::clamp(whole, double(BTN_VALUE_MIN), double(BTN_VALUE_MAX)));
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  // A sum overflows only when both operands have the same sign, so b alone tells which end was
  // passed.
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t saturating_mul(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (!__builtin_mul_overflow(a, b, &r)) return r;
  // An overflowing product has no zero factor, so differing signs mean it fell below the minimum.
  return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

std::int64_t preset_press_total(std::int64_t value, std::int64_t bonus_qty, bool bonus_on) {
  return bonus_on ? saturating_add(value, bonus_qty) : value;
}

void apply_preset_change(std::optional<QtyPresets>& own, const QtyPresets& global, int index, std::int64_t value) {
  if (!own) own = global;
  if (index >= 0 && index < int(own->size())) (*own)[std::size_t(index)] = value;
}

QString preset_label(std::int64_t value) { return QStringLiteral("×") + QString::number(value); }
QString bonus_label(std::int64_t value) { return QStringLiteral("+") + QString::number(value); }
QString bonus_caption(bool on) { return on ? QStringLiteral("BONUS  ON ✓") : QStringLiteral("BONUS  OFF"); }

// The floors matter at small sizes: size 28 gives 16, while size 8 would give 4 and is raised to
// 6.
int preset_padx(int size) { return std::max(6, int(size * 0.6)); }
int preset_pady(int size) { return std::max(3, int(size * 0.2)); }
int preset_radius(int size) { return std::max(3, size / 5); }

int preset_font_size(int width, const QtyPresets& presets, std::int64_t bonus_qty, int bonus_caption_width,
                     const std::function<int(int size, const QString& label)>& label_width) {
  // The bonus button always counts, also while hidden, so showing it never overflows the row.
  const int n = int(presets.size()) + 1;
  // One gap between neighbours plus one extra: six presets and the bonus make n 7 and 28 dots of
  // gaps.
  const int gaps = (n - 1) * BUTTON_GAP + BUTTON_GAP;
  if (width < NARROW_WIDTH) return FONT_SIZE_NARROW;
  for (int size = FONT_SIZE_MAX; size >= FONT_SIZE_MIN; --size) {
    int widest = label_width(size, bonus_label(bonus_qty));
    for (std::int64_t v : presets) widest = std::max(widest, label_width(size, preset_label(v)));
    const int button = widest + 2 * preset_padx(size);
    // At small sizes the caption under the bonus button is wider than the button: its slot is.
    const int bonus_slot = std::max(button, bonus_caption_width);
    // Sizes run downward, so the first fit is the largest. With buttons of 54, a caption of 70 and
    // six presets the row needs 6 x 54 + 70 + 28 = 422.
    if ((n - 1) * button + bonus_slot + gaps <= width) return size;
  }
  // Even the smallest size may not fit; the row is then wider than the width given.
  return FONT_SIZE_MIN;
}

}  // namespace tavorin
