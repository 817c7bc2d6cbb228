/*
 * Follows one widget's events and opens or closes a frameless label beneath it. Enter leads to
 * show(), while leave, press, double-click and hide lead to hide(); the guarded tip_ pointer is
 * the shared state that tells whether a label is open.
 */
#include "designer/ui/hover_tooltip.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

#include "core/ui/fonts.h"

namespace tavorin {

namespace {
constexpr int GAP_BELOW_PX = 4;
constexpr int FONT_PT = 8;
}  // namespace

Tooltip::Tooltip(QWidget* widget, const QString& text) : QObject(widget), widget_(widget), text_(text) {
  widget->installEventFilter(this);
}

void Tooltip::show() {
  // A second Enter while the label is open keeps that label.
  if (tip_) return;
  tip_ = new QLabel(text_, nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
  // hide() only has to close the label; closing also deletes it.
  tip_->setAttribute(Qt::WA_DeleteOnClose);
  tip_->setTextFormat(Qt::PlainText);
  tip_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  tip_->setFont(ui_font(FONT_PT));
  tip_->setStyleSheet(QStringLiteral("QLabel { color: #000000; background: #FFFFE0; border: 1px solid #000000;"
                                     " padding: 2px 4px; }"));
  tip_->adjustSize();
  const QPoint at = widget_->mapToGlobal(QPoint(widget_->width() / 2, widget_->height() + GAP_BELOW_PX));
  tip_->move(at);
  tip_->show();
}

void Tooltip::hide() {
  if (tip_) tip_->close();
  tip_ = nullptr;
}

bool Tooltip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget_) {
    switch (event->type()) {
      case QEvent::Enter:
        show();
        break;
      case QEvent::Leave:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Hide:
        hide();
        break;
      default:
        break;
    }
  }
  // False lets the event go on to the widget.
  return false;
}

}  // namespace tavorin
