/*
 * Fills the set of dialog functions with the real ones: Qt's own file and colour choosers, and the
 * message boxes borrowed from the intake dialogs.
 */
#include "printing/ui/tool_dialogs.h"

#include <QColorDialog>
#include <QFileDialog>

#include "printing/ui/image_picking.h"

namespace tavorin {

ToolDialogs ToolDialogs::standard() {
  const IntakeDialogs boxes = standard_intake_dialogs();
  ToolDialogs d;
  d.open_file = [](QWidget* parent, const QString& title, const QString& dir, const QStringList& filters) {
    // Qt takes several filters as one string, separated by two semicolons.
    return QFileDialog::getOpenFileName(parent, title, dir, filters.join(QStringLiteral(";;")));
  };
  d.choose_color = [](QWidget* parent, const QString& title, const QColor& initial) -> std::optional<QColor> {
    const QColor c = QColorDialog::getColor(initial, parent, title);
    // A cancelled colour chooser returns an invalid colour.
    if (!c.isValid()) return std::nullopt;
    return c;
  };
  d.warning = boxes.warning;
  d.error = boxes.error;
  d.information = boxes.information;
  d.ask_yes_no = boxes.ask_yes_no;
  return d;
}

}  // namespace tavorin
