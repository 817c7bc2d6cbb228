/*
 * Builds a modal popup that shows the path of a saved design, and stores the user's wish not to
 * see it again. The constructor lays out the widgets; the OK button and the Return, Enter and
 * Escape keys then all lead to ok(), the one place where the check box is read. Closing through
 * the window frame takes a separate path that ends in reject() and ignores the box.
 */
#include "designer/ui/save_confirm_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/observable_vars.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "designer/label_prefs.h"
#include "designer/ui/dialog_parts.h"

namespace tavorin {

namespace {
using namespace dialog_parts;

constexpr int HEADING_PT = 10;
constexpr int PATH_PT = 8;
constexpr int BODY_PT = 9;
constexpr int PATH_WRAP_PX = 420;
constexpr int MARGIN_PX = 16;
}  // namespace

// The switch is kept as a plain pointer and used later in ok(), so it must outlive the dialog; the
// widgets belong to the dialog through their Qt parent.
SaveConfirmDialog::SaveConfirmDialog(QWidget* parent, const ThemeManager& tm, const QString& path, SwitchVar* show_again_switch)
    : QDialog(parent), show_again(show_again_switch) {
  setObjectName(QStringLiteral("save_confirm_dialog"));
  setWindowTitle(QStringLiteral("Saved"));
  setModal(true);
  set_bg(this, tm.bg_panel());
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(MARGIN_PX, MARGIN_PX, MARGIN_PX, MARGIN_PX);
  v->addWidget(caption(this, QStringLiteral("✓  Design saved:"), tm.safe(), HEADING_PT, true), 0, Qt::AlignHCenter);
  path_label = caption(this, path, tm.fg(), PATH_PT);
  path_label->setObjectName(QStringLiteral("saved_path"));
  path_label->setWordWrap(true);
  path_label->setAlignment(Qt::AlignCenter);
  path_label->setFixedWidth(PATH_WRAP_PX);
  v->addWidget(path_label, 0, Qt::AlignHCenter);
  dont_show = new QCheckBox(QStringLiteral("Don't show this again"), this);
  dont_show->setObjectName(QStringLiteral("dont_show_again"));
  dont_show->setFont(ui_font(BODY_PT));
  // A style sheet on a check box draws no box unless it gives the indicator one too.
  dont_show->setStyleSheet(
      QStringLiteral("QCheckBox { color: %1; background: transparent; }"
                     "QCheckBox::indicator { width: 12px; height: 12px; background: %2; border: 1px solid %3; }"
                     "QCheckBox::indicator:checked { background: %4; }")
          .arg(tm.fg(), tm.bg_input(), tm.border(), tm.accent()));
  v->addWidget(dont_show, 0, Qt::AlignHCenter);
  auto* ok_btn = button(this, QStringLiteral("OK"), {tm.accent(), tm.fg_inv(), BODY_PT, true}, [this] { ok(); });
  ok_btn->setDefault(true);
  v->addWidget(ok_btn, 0, Qt::AlignHCenter);
  fix_size(this);
  // The check box is created before the button and so comes first in the tab order; with focus on
  // OK, Space presses the button instead of ticking the box.
  ok_btn->setFocus();
}

// An unticked box writes nothing, so this dialog can turn the popup off but never back on.
void SaveConfirmDialog::ok() {
  if (dont_show->isChecked()) {
    if (!show_again) {
      _lb_save_setting(SHOW_SAVE_CONFIRM_KEY, QStringLiteral("0"));
    } else {
      // The switch holds for this run; a store that refuses loses only the choice for the next start.
      try {
        show_again->set(false);
      } catch (...) {
      }
    }
  }
  // Also reached after set() has thrown, so a failed store does not keep the popup open.
  accept();
}

void SaveConfirmDialog::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // QDialog would turn Escape into reject(), and a ticked box would then be lost.
    case Qt::Key_Escape: return ok();
    default: QDialog::keyPressEvent(e);
  }
}

void SaveConfirmDialog::closeEvent(QCloseEvent* e) {
  e->accept();
  reject();
}

}  // namespace tavorin
