// The size bar's handlers: unit, preset, the W and H fields, orientation, resolution and Start from
// Printer. The arithmetic and the refusals are the label size logic's; this file moves values between
// it and the bar's widgets.
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "core/theme_manager.h"
#include "designer/label_prefs.h"
#include "designer/label_size.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/label_builder_tab.h"
#include "designer/ui/size_field.h"
#include "platform/printer_port.h"

namespace tavorin {

namespace {
const QString PORTRAIT = QStringLiteral("portrait");
const QString LANDSCAPE = QStringLiteral("landscape");
const QString NO_PRINTER = QStringLiteral("— select printer —");
const QString CUSTOM_PRESET = QStringLiteral("Custom");
}  // namespace

std::optional<std::int64_t> LabelBuilderTab::_get_dpi() const {
  return tavorin::_get_dpi(resolution_var_->get(), custom_dpi_var_->get());
}

void LabelBuilderTab::_sync_uom_display() {
  const SizeUnit u = size_unit(unit_var_->get());
  width_var_->set(_uom_format(_dots_to_uom(session_._label_w, session_._label_dpi, u)));
  height_var_->set(_uom_format(_dots_to_uom(session_._label_h, session_._label_dpi, u)));
  size_bar_shows_ = session_.doc.settings;
}

void LabelBuilderTab::show_dpi_choice(std::int64_t dpi) {
  const QString box = dpi_box_text(dpi);
  resolution_var_->set(box);
  if (box == DPI_CUSTOM) custom_dpi_var_->set(QString::number(dpi));
  if (custom_dpi_entry_) custom_dpi_entry_->setVisible(box == DPI_CUSTOM);
}

void LabelBuilderTab::follow_label_settings() {
  const LabelSettings& now = session_.doc.settings;
  if (now.width_dots == size_bar_shows_.width_dots && now.height_dots == size_bar_shows_.height_dots &&
      now.dpi == size_bar_shows_.dpi)
    return;
  if (now.dpi != size_bar_shows_.dpi) show_dpi_choice(now.dpi);
  _sync_uom_display();
  _recalc_scale();
}

// The refresh every change of size or resolution ends with. Rescaled elements have new numbers:
// the rows on screen are rebuilt, so none of them shows, and could write back, an old one.
void LabelBuilderTab::after_label_size_change(bool elements_rescaled) {
  _sync_uom_display();
  _update_orient_btn();
  _recalc_scale();
  after_edit(elements_rescaled ? DesignerRefresh::Pane::Selection : DesignerRefresh::Pane::Keep);
}

void LabelBuilderTab::_on_uom_changed() {
  const SpinParams p = _uom_spinbox_params(size_unit(unit_var_->get()));
  if (width_field_) width_field_->set_params(p);
  if (height_field_) height_field_->set_params(p);
  _sync_uom_display();
}

void LabelBuilderTab::_on_dpi_cb_changed() {
  if (custom_dpi_entry_) custom_dpi_entry_->setVisible(resolution_var_->get() == DPI_CUSTOM);
}

void LabelBuilderTab::_apply_label_size() {
  const SizeOrRefusal asked =
      read_label_size(width_var_->get(), height_var_->get(), _get_dpi(), size_unit(unit_var_->get()));
  if (const auto* no = std::get_if<SizeRefusal>(&asked)) return dialogs_.error(no->title, no->text);
  const LabelSettings& next = std::get<LabelSettings>(asked);
  const bool rescaled = next.dpi != session_._label_dpi;
  if (const std::optional<SizeRefusal> no = change_label_settings(session_, history_, next))
    return dialogs_.error(no->title, no->text);
  after_label_size_change(rescaled);
}

// Leaving a field applies only what would apply without a message, so a half-typed field is harmless.
void LabelBuilderTab::_try_apply_label_size() {
  const SizeOrRefusal asked =
      read_label_size(width_var_->get(), height_var_->get(), _get_dpi(), size_unit(unit_var_->get()));
  if (std::holds_alternative<LabelSettings>(asked)) _apply_label_size();
}

void LabelBuilderTab::_toggle_orientation() {
  std::swap(session_._label_w, session_._label_h);
  session_.touch();
  orientation_ = orientation_ == LANDSCAPE ? PORTRAIT : LANDSCAPE;
  after_label_size_change(false);
}

void LabelBuilderTab::_update_orient_btn() {
  if (!orientation_button_) return;
  const bool landscape = orientation_ == LANDSCAPE;
  orientation_button_->setText(landscape ? QStringLiteral("↔ Landscape") : QStringLiteral("↕ Portrait"));
  QString sheet = orientation_button_->styleSheet();
  const QString bg = landscape ? theme_.warn() : theme_.info();
  sheet.replace(QRegularExpression(QStringLiteral("background: #[0-9A-Fa-f]{6}; color")), "background: " + bg + "; color");
  orientation_button_->setStyleSheet(sheet);
}

void LabelBuilderTab::_on_preset_changed() {
  const LabelPreset* p = find_preset(preset_var_->get());
  if (!p) return;
  // A preset sets the size as it stands: the elements keep their dots.
  session_.doc.settings = LabelSettings{p->width_dots, p->height_dots, p->dpi};
  session_.touch();
  orientation_ = PORTRAIT;
  show_dpi_choice(p->dpi);
  after_label_size_change(false);
}

void LabelBuilderTab::_on_start_from_printer() {
  const QString printer = start_printer_var_->get();
  start_printer_var_->set(NO_PRINTER);  // the same printer can be chosen again
  if (printer.isEmpty() || printer.startsWith(QStringLiteral("—"))) return;
  const SizeOrRefusal page = printer_label_settings(printer_port(), printer);
  if (const auto* no = std::get_if<SizeRefusal>(&page)) return dialogs_.error(no->title, no->text);
  const LabelSettings& next = std::get<LabelSettings>(page);
  const bool rescaled = next.dpi != session_._label_dpi;
  if (change_label_settings(session_, history_, next)) {
    dialogs_.error(QStringLiteral("Printer Error"),
                   QStringLiteral("Printer \"%1\" returned unusable dimensions (%2×%3 @ %4 dpi).")
                       .arg(printer)
                       .arg(next.width_dots)
                       .arg(next.height_dots)
                       .arg(next.dpi));
    return;
  }
  orientation_ = PORTRAIT;
  show_dpi_choice(next.dpi);
  preset_var_->set(CUSTOM_PRESET);
  after_label_size_change(rescaled);
  if (_load_test_printer().isEmpty()) _save_test_printer(printer);
}

}  // namespace tavorin
