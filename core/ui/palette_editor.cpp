/*
 * Builds a modal dialog that edits a working copy of the light and dark colours, one row of swatch
 * and hex field per token. The constructor fills working_ from the themes as they stand at
 * opening, then build_tab creates the rows and records their widgets in rows_, the map through
 * which the later methods find them. An edit by picker, typed hex or Copy goes into working_
 * first, and the widgets are then repainted from it. save_and_apply hands working_ over as a
 * palette, sets the colour theme preference and re-themes the main window.
 */
#include "core/ui/palette_editor.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/ui/accessible_name.h"
#include "core/settings.h"
#include "core/ui/canvas_vscrollbar.h"
#include "core/ui/dialog_parts.h"
#include "core/ui/fonts.h"
#include "core/ui/sticker_app.h"

namespace tavorin {

namespace {
// Widths counted in characters; chars_wide turns them into pixels with the font of the widget
// concerned, so the columns follow the font.
constexpr int TOKEN_CHARS = 20, HEX_CHARS = 9, COMBO_CHARS = 28;
constexpr int SWATCH_W = 90, SWATCH_H = 22;
constexpr int WHEEL_UNITS_PER_PAGE = 10;  // one wheel step scrolls a tenth of the view
const QString LIGHT_CAPTION = QStringLiteral("  \u2600\uFE0F  Light  ");
const QString DARK_CAPTION = QStringLiteral("  \U0001F319  Dark  ");

// A group heading: its own background behind the text.
QLabel* heading(QWidget* parent, const QString& text, const QString& fg, const QString& bg) {
  // A widget holds one style sheet and this call replaces any earlier one, so the text colour is
  // given again beside the background.
  QLabel* l = plain_label(parent, text, ui_font(8, true), fg);
  l->setStyleSheet(QStringLiteral("color: %1; background: %2;").arg(fg, bg));
  return l;
}

// The sheet names the panel by its object name, so the background stays on the panel. A rule
// without that selector would also reach the labels and buttons placed inside it.
QWidget* panel(QWidget* parent, const QString& bg) {
  auto* w = new QWidget(parent);
  w->setAttribute(Qt::WA_StyledBackground);
  w->setObjectName(QStringLiteral("tv_panel"));
  w->setStyleSheet(QStringLiteral("QWidget#tv_panel { background: %1; }").arg(bg));
  return w;
}
}  // namespace

// QColorDialog reports a cancel as an invalid QColor; that is turned into an empty optional here,
// so callers see a cancel the same way with whatever picker was passed in.
PaletteEditorDialog::ColourPicker PaletteEditorDialog::system_picker() {
  return [](QWidget* parent, const QColor& initial, const QString& title) -> std::optional<QColor> {
    const QColor c = QColorDialog::getColor(initial, parent, title);
    if (!c.isValid()) return std::nullopt;
    return c;
  };
}

// working_ has to be ready before the body runs, because build_tab reads the first text of each
// hex field from it.
PaletteEditorDialog::PaletteEditorDialog(StickerApp& app, Preferences& prefs, ColourPicker picker)
    : QDialog(app.root()),
      app_(app),
      prefs_(prefs),
      picker_(std::move(picker)),
      working_(WorkingPalette::at_open(TM().all_themes(), TM().current_theme_name())) {
  const ThemeManager& t = TM();
  paint_dialog(this, QStringLiteral("tv_palette_editor"), QStringLiteral("Edit User-Defined Color Theme"));
  setModal(true);
  resize(WIDTH, HEIGHT);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);

  QWidget* header = panel(this, t.bg_toolbar());
  auto* header_lay = new QHBoxLayout(header);
  header_lay->setContentsMargins(12, 8, 12, 8);
  header_lay->addWidget(plain_label(header, QStringLiteral("\U0001F3A8  User-Defined Color Theme"), ui_font(13, true), t.fg_inv()));
  header_lay->addStretch();
  lay->addWidget(header);

  QWidget* start = panel(this, t.bg_panel());
  auto* start_lay = new QHBoxLayout(start);
  start_lay->setContentsMargins(12, 8, 12, 8);
  start_lay->addWidget(plain_label(start, QStringLiteral("Start from:"), ui_font(10), t.fg()));
  start_from_ = new QComboBox(start);
  start_from_->setEditable(false);
  start_from_->setFont(ui_font(10));
  name_control(start_from_, QStringLiteral("Start from:"));
  const QStringList keys = start_from_keys(TM().all_themes());
  start_from_->addItems(keys);
  // indexOf gives -1 for a name that is not among the keys, and the box then opens with nothing
  // selected.
  start_from_->setCurrentIndex(keys.indexOf(initial_start_from(keys, TM().current_theme_name())));
  start_from_->setFixedWidth(chars_wide(start_from_->font(), COMBO_CHARS));
  start_lay->addWidget(start_from_);
  copy_ = flat_button(start, QStringLiteral("Copy"), t.accent(), t.fg_inv(), ui_font(9, true), 8, 3);
  start_lay->addWidget(copy_);
  start_lay->addStretch();
  lay->addWidget(start);

  tabs_ = new QTabWidget(this);
  // build_tab returns a page without a parent; addTab takes it over. Both calls fill rows_, each
  // under its own mode.
  tabs_->addTab(build_tab(PaletteMode::Light), LIGHT_CAPTION);
  tabs_->addTab(build_tab(PaletteMode::Dark), DARK_CAPTION);
  lay->addWidget(tabs_, 1);

  QWidget* bottom = panel(this, t.bg_panel());
  auto* bottom_lay = new QHBoxLayout(bottom);
  bottom_lay->setContentsMargins(12, 8, 12, 8);
  save_ = flat_button(bottom, QStringLiteral("\U0001F4BE  Save & Apply"), t.safe(), t.fg_inv(), ui_font(10, true), 14, 6);
  cancel_ = flat_button(bottom, QStringLiteral("Cancel"), t.bg_alt(), t.fg(), ui_font(10), 10, 6);
  bottom_lay->addWidget(save_);
  bottom_lay->addWidget(cancel_);
  bottom_lay->addStretch();
  lay->addWidget(bottom);

  // Choosing a theme in the box changes no colour by itself; the rows are refilled when Copy is
  // clicked.
  connect(copy_, &QPushButton::clicked, this, [this] { copy_from_chosen(); });
  connect(save_, &QPushButton::clicked, this, [this] { save_and_apply(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Makes the page for one mode: a scroll area with a heading per token group and a row per token,
// and a CanvasVScrollbar beside it. The same token gets a separate row in each tab, so rows_ is
// keyed by mode and token together.
QWidget* PaletteEditorDialog::build_tab(PaletteMode mode) {
  const ThemeManager& t = TM();
  auto* page = new QWidget();
  auto* page_lay = new QHBoxLayout(page);
  page_lay->setContentsMargins(0, 0, 0, 0);
  page_lay->setSpacing(0);
  auto* area = new QScrollArea(page);
  area->setWidgetResizable(true);  // the inner frame follows the view's width
  area->setFrameShape(QFrame::NoFrame);
  // The built-in bars are only hidden. The vertical one still holds the scroll position, which
  // eventFilter reads and sets.
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Wheel events arrive at the viewport and not at the area itself, so the filter is installed
  // there.
  area->viewport()->installEventFilter(this);
  auto* inner = new QWidget();
  inner->setObjectName(QStringLiteral("tv_palette_rows"));
  inner->setStyleSheet(QStringLiteral("QWidget#tv_palette_rows { background: %1; }").arg(t.bg()));
  auto* rows = new QVBoxLayout(inner);
  rows->setContentsMargins(10, 4, 10, 10);
  rows->setSpacing(2);
  for (const ThemeTokenGroup& g : theme_token_groups()) {
    rows->addSpacing(6);
    QLabel* heading_label = heading(inner, g.name, t.fg_muted(), t.bg_alt());
    heading_label->setContentsMargins(4, 1, 4, 1);
    rows->addWidget(heading_label);
    for (const QString& token : g.tokens) {
      auto* row = new QHBoxLayout();
      QLabel* name = plain_label(inner, token, ui_font(9), t.fg());
      name->setFixedWidth(chars_wide(name->font(), TOKEN_CHARS));
      auto* swatch = new QPushButton(inner);
      swatch->setFixedSize(SWATCH_W, SWATCH_H);
      swatch->setCursor(Qt::PointingHandCursor);
      // In a QDialog an auto-default button can be pressed by Enter typed in a field. With this
      // off, Enter in a hex field does not open the picker.
      swatch->setAutoDefault(false);
      // Tab therefore goes from one hex field to the next without stopping at the swatches.
      swatch->setFocusPolicy(Qt::NoFocus);
      name_control(swatch, QStringLiteral("%1 colour").arg(token));
      auto* hex = new QLineEdit(working_.colour(mode, token), inner);
      hex->setFont(mono_font(9));
      name_control(hex, QStringLiteral("%1 hex code").arg(token));
      hex->setFixedWidth(chars_wide(hex->font(), HEX_CHARS) + 8);
      hex->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; }")
                             .arg(t.bg_input(), t.fg(), t.border()));
      row->addWidget(name);
      row->addWidget(swatch);
      row->addSpacing(6);
      row->addWidget(hex);
      row->addStretch();
      rows->addLayout(row);
      // The row must be stored before paint_swatch runs: it looks the swatch up in rows_ and
      // returns silently when there is no entry, which would leave the swatch without its colour.
      rows_[{mode, token}] = {swatch, hex};
      paint_swatch(mode, token);
      connect(swatch, &QPushButton::clicked, this, [this, mode, token] { pick_colour(mode, token); });
      // editingFinished comes on Enter or when the field loses focus, not on each keystroke, so
      // half-typed codes are not tried. setText does not raise it either, so repainting a field
      // from working_ never leads back here. Mode and token are captured by value because the loop
      // variables are gone by then.
      connect(hex, &QLineEdit::editingFinished, this, [this, mode, token] { hex_entered(mode, token); });
    }
  }
  rows->addStretch();
  // The layout is already on inner when the area takes it over; Qt needs that order for the
  // contents to show. The area owns inner from here on.
  area->setWidget(inner);
  page_lay->addWidget(area, 1);
  auto* bar = new CanvasVScrollbar(page);
  bind_vscrollbar(bar, area);
  page_lay->addWidget(bar);
  return page;
}

// Replaces the area's own wheel scrolling with steps of a tenth of the view: a viewport 600 px
// high moves 60 px per event. The viewport's parent is the scroll area; for a watched object with
// another parent the cast gives null and the event goes on to QDialog.
bool PaletteEditorDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    auto* area = qobject_cast<QScrollArea*>(watched->parent());
    if (area) {
      QScrollBar* sb = area->verticalScrollBar();
      // Integer division gives 0 for a view under 10 px high; the lower bound of 1 keeps the wheel
      // working there.
      const int unit = std::max(1, area->viewport()->height() / WHEEL_UNITS_PER_PAGE);
      sb->setValue(sb->value() + (static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? -unit : unit));
      // Returning true ends the event here; otherwise the area would scroll a second time by its
      // own step.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

QPushButton* PaletteEditorDialog::swatch(PaletteMode mode, const QString& token) const {
  auto it = rows_.find({mode, token});
  return it != rows_.end() ? it->second.swatch : nullptr;
}

// Null when the pair has no row. pick_colour and hex_entered use the result without a test, so
// they must be given a mode and token that build_tab made a row for.
QLineEdit* PaletteEditorDialog::hex_field(PaletteMode mode, const QString& token) const {
  auto it = rows_.find({mode, token});
  return it != rows_.end() ? it->second.hex : nullptr;
}

void PaletteEditorDialog::paint_swatch(PaletteMode mode, const QString& token) {
  QPushButton* s = swatch(mode, token);
  if (!s) return;
  // The colour is also kept as a property, so it can be read back without taking the style sheet
  // apart.
  s->setProperty("tv_colour", working_.colour(mode, token));
  s->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; }")
                       .arg(working_.colour(mode, token), TM().border()));
}

// An empty picker, a cancel and an invalid colour all leave the row as it was.
void PaletteEditorDialog::pick_colour(PaletteMode mode, const QString& token) {
  if (!picker_) return;
  const std::optional<QColor> chosen =
      picker_(this, QColor(working_.colour(mode, token)), QStringLiteral("Choose color for  ") + token);
  if (!chosen || !chosen->isValid()) return;
  working_.set_colour(mode, token, *chosen);
  // The text is read back from working_ and not made from the chosen QColor, so field, swatch and
  // stored value agree.
  hex_field(mode, token)->setText(working_.colour(mode, token));
  paint_swatch(mode, token);
}

void PaletteEditorDialog::hex_entered(PaletteMode mode, const QString& token) {
  // Text that is no colour is left as typed and changes nothing.
  if (working_.set_hex(mode, token, hex_field(mode, token)->text())) paint_swatch(mode, token);
}

// Needed after a copy, which can change many tokens at once. It covers the rows of both tabs,
// including the one not in view.
void PaletteEditorDialog::refresh_all_rows() {
  for (auto& [key, row] : rows_) {
    row.hex->setText(working_.colour(key.first, key.second));
    paint_swatch(key.first, key.second);
  }
}

void PaletteEditorDialog::copy_from_chosen() {
  if (working_.copy_from(TM().all_themes(), start_from_->currentText())) refresh_all_rows();
}

void PaletteEditorDialog::save_and_apply() {
  if (const std::optional<QString> error = _save_user_custom_theme(working_.to_palette())) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Theme Save Error"),
                    QStringLiteral("Could not save user theme:\n") + *error, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    app_.exec_modal(box);
  }
  try {
    prefs_.color_theme->set(USER_DEFINED_THEME);  // writes itself
  } catch (const std::exception& e) {
    // The palette is saved and in force for this run; only the choice for the next start is lost.
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    QStringLiteral("Could not write to the database:\n\n%1").arg(QString::fromUtf8(e.what())),
                    QMessageBox::Ok, this);
    // Plain text shows the error literally; by default a message box may take text that looks like
    // markup for rich text.
    box.setTextFormat(Qt::PlainText);
    app_.exec_modal(box);
  }
  // The theme is made current first, since the main window is re-themed from the current one.
  TM().set_color_theme(USER_DEFINED_THEME);
  app_._apply_theme();
  accept();
}

// The dialog lives on the stack, so the working copy goes with it when the function returns,
// whichever way it was closed.
void open_color_theme_editor(StickerApp& app, PaletteEditorDialog::ColourPicker picker) {
  PaletteEditorDialog dialog(app, app.preferences(), std::move(picker));
  app.exec_modal(dialog);
}

}  // namespace tavorin
