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

std::optional<std::int64_t> LabelBuilderTab::_get_dpi() const { return tavorin::_get_dpi(_dpi_cb_var->get(), _custom_dpi_var->get()); }

void LabelBuilderTab::_sync_uom_display() {
  const SizeUnit u = size_unit(_uom_var->get());
  _width_var->set(_uom_format(_dots_to_uom(session._label_w, session._label_dpi, u)));
  _height_var->set(_uom_format(_dots_to_uom(session._label_h, session._label_dpi, u)));
  size_bar_shows_ = session.doc.settings;
}

void LabelBuilderTab::show_dpi_choice(std::int64_t dpi) {
  const QString box = dpi_box_text(dpi);
  _dpi_cb_var->set(box);
  if (box == DPI_CUSTOM) _custom_dpi_var->set(QString::number(dpi));
  if (_custom_dpi_entry) _custom_dpi_entry->setVisible(box == DPI_CUSTOM);
}

void LabelBuilderTab::follow_label_settings() {
  const LabelSettings& now = session.doc.settings;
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
  const SpinParams p = _uom_spinbox_params(size_unit(_uom_var->get()));
  if (_width_spin) _width_spin->set_params(p);
  if (_height_spin) _height_spin->set_params(p);
  _sync_uom_display();
}

void LabelBuilderTab::_on_dpi_cb_changed() {
  if (_custom_dpi_entry) _custom_dpi_entry->setVisible(_dpi_cb_var->get() == DPI_CUSTOM);
}

void LabelBuilderTab::_apply_label_size() {
  const SizeOrRefusal asked =
      read_label_size(_width_var->get(), _height_var->get(), _get_dpi(), size_unit(_uom_var->get()));
  if (const auto* no = std::get_if<SizeRefusal>(&asked)) return dialogs.error(no->title, no->text);
  const LabelSettings& next = std::get<LabelSettings>(asked);
  const bool rescaled = next.dpi != session._label_dpi;
  if (const std::optional<SizeRefusal> no = change_label_settings(session, history, next))
    return dialogs.error(no->title, no->text);
  after_label_size_change(rescaled);
}

// Leaving a field applies only what would apply without a message, so a half-typed field is harmless.
void LabelBuilderTab::_try_apply_label_size() {
  const SizeOrRefusal asked =
      read_label_size(_width_var->get(), _height_var->get(), _get_dpi(), size_unit(_uom_var->get()));
  if (std::holds_alternative<LabelSettings>(asked)) _apply_label_size();
}

void LabelBuilderTab::_toggle_orientation() {
  std::swap(session._label_w, session._label_h);
  session.touch();
  _orientation = _orientation == LANDSCAPE ? PORTRAIT : LANDSCAPE;
  after_label_size_change(false);
}

void LabelBuilderTab::_update_orient_btn() {
  if (!_orient_btn) return;
  const bool landscape = _orientation == LANDSCAPE;
  _orient_btn->setText(landscape ? QStringLiteral("↔ Landscape") : QStringLiteral("↕ Portrait"));
  QString sheet = _orient_btn->styleSheet();
  const QString bg = landscape ? TM.warn() : TM.info();
  sheet.replace(QRegularExpression(QStringLiteral("background: #[0-9A-Fa-f]{6}; color")), "background: " + bg + "; color");
  _orient_btn->setStyleSheet(sheet);
}

void LabelBuilderTab::_on_preset_changed() {
  const LabelPreset* p = find_preset(_preset_var->get());
  if (!p) return;
  // A preset sets the size as it stands: the elements keep their dots.
  session.doc.settings = LabelSettings{p->width_dots, p->height_dots, p->dpi};
  session.touch();
  _orientation = PORTRAIT;
  show_dpi_choice(p->dpi);
  after_label_size_change(false);
}

void LabelBuilderTab::_on_start_from_printer() {
  const QString printer = _printer_from_var->get();
  _printer_from_var->set(NO_PRINTER);  // the same printer can be chosen again
  if (printer.isEmpty() || printer.startsWith(QStringLiteral("—"))) return;
  const SizeOrRefusal page = printer_label_settings(printer_port(), printer);
  if (const auto* no = std::get_if<SizeRefusal>(&page)) return dialogs.error(no->title, no->text);
  const LabelSettings& next = std::get<LabelSettings>(page);
  const bool rescaled = next.dpi != session._label_dpi;
  if (change_label_settings(session, history, next)) {
    dialogs.error(QStringLiteral("Printer Error"), QStringLiteral("Printer \"%1\" returned unusable dimensions (%2×%3 @ %4 dpi).")
                                                       .arg(printer)
                                                       .arg(next.width_dots)
                                                       .arg(next.height_dots)
                                                       .arg(next.dpi));
    return;
  }
  _orientation = PORTRAIT;
  show_dpi_choice(next.dpi);
  _preset_var->set(CUSTOM_PRESET);
  after_label_size_change(rescaled);
  if (_load_test_printer().isEmpty()) _save_test_printer(printer);
}

}  // namespace tavorin
